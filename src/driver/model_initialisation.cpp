#include "driver/orv_processor.h"

#include "core/script_stop.h"
#include "driver/model_check.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "history/history.h"
#include "population/allele_combinations.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iostream>
#include <sstream>

namespace {

// More cells than this cannot be held in memory; the run stops before any is built.
constexpr uint64_t kMaxCells = 100000000;

// Cells whose values are worked out before they are built (buildCells).
constexpr uint64_t kBuildBlock = 16384;

// Runs `make` with the error stream held, and returns what it wrote there.
template <typename Make>
std::string madeQuietly(Make&& make) {
    std::ostringstream held;
    std::streambuf* const previous = std::cerr.rdbuf(held.rdbuf());
    try {
        make();
    } catch (...) {
        std::cerr.rdbuf(previous);
        std::cerr << held.str();
        throw;
    }
    std::cerr.rdbuf(previous);
    return held.str();
}

// The value of one item in one cell by its distribution text: `declared`
// when homogeneous, scaled by its gradient, or set by the last cell entry
// that applies. `otherwise` is the value of any other text.
template <typename Value>
Value distributedValue(const std::string& text, Value homogeneous, Value otherwise, double gradient,
                       const CellValueEntries& entries, Value CellValueEntry::*field, uint64_t x, uint64_t y,
                       uint64_t z) {
    if (text == "HOMOGENEOUS") return homogeneous;
    if (isGradientText(text)) return static_cast<Value>(gradient);
    if (isUserDefinedText(text)) {
        Value value = otherwise;
        for (const CellValueEntry& entry : entries)
            if (entryApplies(entry, x, y, z)) value = entry.*field;
        return value;
    }
    return otherwise;
}

// The cell entries of item `k`. A NONSPECIFIC or SPECIFIC line repeated after
// the substrate set was built changes the declared count but not the set, so
// the set may hold items that the entry lists do not cover: those have none.
const CellValueEntries& entriesOf(const std::vector<CellValueEntries>& perItem, std::size_t k) {
    static const CellValueEntries none;
    return k < perItem.size() ? perItem[k] : none;
}

} // namespace

ScriptStop OrvProcessor3D::itemStop(char kind, std::size_t item, const std::string& reason) const {
    const auto line = declarations.distributionLines.find({kind, item});
    return line != declarations.distributionLines.end() ? ScriptStop(reason, line->second) : ScriptStop(reason);
}

void OrvProcessor3D::checkLatticeSize() const {
    // A refused size names the DIMENSION line that gave it.
    const auto stop = [this](const std::string& reason) {
        return declarations.dimensionLine ? ScriptStop(reason, *declarations.dimensionLine) : ScriptStop(reason);
    };
    if (declarations.sizeX < 1 || declarations.sizeY < 1 || declarations.sizeZ < 1)
        throw stop("the lattice " + std::to_string(declarations.sizeX) + "x" +
                         std::to_string(declarations.sizeY) + "x" + std::to_string(declarations.sizeZ) +
                         " has no cells (every size must be at least 1)");
    const uint64_t cells = uint64_t(declarations.sizeX) * uint64_t(declarations.sizeY) * uint64_t(declarations.sizeZ);
    if (cells > kMaxCells)
        throw stop("the lattice " + std::to_string(declarations.sizeX) + "x" +
                         std::to_string(declarations.sizeY) + "x" + std::to_string(declarations.sizeZ) + " asks for " +
                         std::to_string(cells) + " cells; at most " + std::to_string(kMaxCells) + " fit in memory");
}

void OrvProcessor3D::checkGenotypeMemory() const {
    // The monomorph model keeps every genotype of every population in every cell.
    if (!parameters.genotypeModel()) return;
    const double cells = double(declarations.sizeX) * double(declarations.sizeY) * double(declarations.sizeZ);
    double genotypes = 0;
    for (const PolymorphPopulation* population : declaredCommunity.getPopulations())
        genotypes += alleleCombinations(population->getGenome(), 1);
    if (genotypes * cells > kMaxGenotypesInLattice)
        throw ScriptStop("the populations have " + std::to_string(static_cast<uint64_t>(genotypes)) +
                         " genotypes in each of " + std::to_string(static_cast<uint64_t>(cells)) +
                         " cells; at most " + std::to_string(static_cast<uint64_t>(kMaxGenotypesInLattice)) +
                         " genotypes fit in memory");
}

void OrvProcessor3D::checkDistributionLists() const {
    const auto require = [](std::size_t texts, std::size_t items, const char* what, auto nameOf) {
        if (texts < items)
            throw ScriptStop(std::string(what) + " " + nameOf(texts) +
                             " has no distribution (a block above was refused, so the declared distributions "
                             "no longer match the declared items)");
    };
    require(declarations.nsDistributions.size(), static_cast<std::size_t>(declarations.substrateSet.nsCount),
            "nonspecific substrate", [this](std::size_t k) { return declarations.substrateSet.nsNames()[k]; });
    require(declarations.ssDistributions.size(), static_cast<std::size_t>(declarations.substrateSet.ssCount),
            "specific substrate", [this](std::size_t k) { return declarations.substrateSet.ssNames()[k]; });
    require(declarations.populationDistributions.size(),
            static_cast<std::size_t>(declaredCommunity.getPopulationCount()), "population", [this](std::size_t k) {
                return k < declarations.populationNames.size() ? declarations.populationNames[k]
                                                               : "P" + std::to_string(k + 1);
            });
}

void OrvProcessor3D::collectGradients() {
    char kind = 0;
    const auto collect = [this, &kind](const std::vector<std::string>& texts, std::size_t count,
                                std::vector<GradientRecord>& into) {
        for (std::size_t i = 0; i < count && i < texts.size(); ++i) {
            if (!isGradientText(texts[i])) continue;
            GradientRecord record;
            record.index = static_cast<int>(i);
            try {
                parseGradient(gradientPart(texts[i]), declarations.dimension, record);
            } catch (const ScriptStop& stop) {
                throw itemStop(kind, i, stop.what());
            }
            into.push_back(record);
        }
    };
    kind = 'N';
    collect(declarations.nsDistributions, static_cast<std::size_t>(declarations.substrateSet.nsCount),
            declarations.nsGradients);
    kind = 'S';
    collect(declarations.ssDistributions, static_cast<std::size_t>(declarations.substrateSet.ssCount),
            declarations.ssGradients);
    kind = 'P';
    collect(declarations.populationDistributions, static_cast<std::size_t>(declaredCommunity.getPopulationCount()),
            declarations.populationGradients);
}

void OrvProcessor3D::initModel() {
    if (limits_.beforeInitialisation) limits_.beforeInitialisation(*this);
    checkLatticeSize();
    checkGenotypeMemory();
    checkDistributionLists();
    // A model that cannot fit would be cut short by the system halfway
    // through its allocation; it stops here instead, before any is made.
    if (const std::string shortage = memoryShortage(*this); !shortage.empty()) throw ScriptStop(shortage);
    // A check builds the model but leaves every output file alone.
    if (!options.checkOnly) prepareStatistics();
    lattice = std::make_unique<Lattice3D>(declarations.sizeX, declarations.sizeY, declarations.sizeZ,
                                          declarations.dimension, parameters.modelType);
    if (!options.checkOnly) {
        const HistorySources sources{*lattice, declaredCommunity, declarations.populationNames,
                                     declarations.substrateSet, declarations.volume};
        const HistoryOutput output{options.output,
                                   {MICROCOSM_VERSION, parameters.modelType, runSeed(), options.overrides,
                                    options.scriptText},
                                   threads};
        history = std::make_unique<OrvHistory3D>(static_cast<uint64_t>(declarations.sizeX),
                                                 static_cast<uint64_t>(declarations.sizeY),
                                                 static_cast<uint64_t>(declarations.sizeZ), sources, output);
    }
    try {
        buildCells();
    } catch (...) {
        if (history) history->startCellFiles();
        throw;
    }
    if (history) history->completeInitialisation();
}

// A concentration or size that a distribution gives a cell must be an
// amount: finite, 0 or more.
void OrvProcessor3D::requireCellAmount(double value, char kind, std::size_t item, uint64_t x, uint64_t y,
                                       uint64_t z) const {
    if (std::isfinite(value) && value >= 0 && (kind != 'P' || value <= kMaxPopulationSize)) return;
    std::ostringstream text;
    text << "the distribution gives cell (" << x + 1 << "," << y + 1 << "," << z + 1 << ") "
         << (kind == 'P' ? "the size " : "the concentration ") << value
         << (kind == 'P' ? "; it must be a finite number from 0 to 1e+30" : "; it must be a finite number, 0 or more");
    throw itemStop(kind, item, text.str());
}

// Every cell of the lattice, x outermost, with the substrate concentrations
// and population sizes its distributions give it; the history records each
// as soon as it is built.
//
// The cells are built a block at a time, so that the values held between
// the passes stay few whatever the size of the lattice. The values of a
// block are worked out cell by cell in order: a value that is not an amount
// stops the run at its cell, once the cells before it are built, as when
// every cell is built as soon as its values are known. Making the cells
// themselves (their communities, their first records) is most of the work
// and touches each cell alone, so it is shared among the run's threads;
// then the cells reach the history and the lattice one by one, in order.
void OrvProcessor3D::buildCells() {
    const std::vector<CellValueEntries> nsEntries = parseUserDefinedDistributions('N');
    const std::vector<CellValueEntries> ssEntries = parseUserDefinedDistributions('S');
    const std::vector<CellValueEntries> populationEntries = parseUserDefinedDistributions('P');
    collectGradients();
    region.begin = {0, 0, 0};
    region.end = {lattice->getSizeX(), lattice->getSizeY(), lattice->getSizeZ()};

    const int cellCount = declarations.sizeX * declarations.sizeY * declarations.sizeZ;
    const float cellVolume = declarations.volume / static_cast<float>(cellCount);
    const std::size_t populationCount = static_cast<std::size_t>(declaredCommunity.getPopulationCount());
    const SubstratesSet& declaredSubstrates = declarations.substrateSet;
    const std::size_t nsCount = static_cast<std::size_t>(std::max(declaredSubstrates.nsCount, 0));
    const std::size_t ssCount = static_cast<std::size_t>(std::max(declaredSubstrates.ssCount, 0));
    const std::size_t stride = nsCount + ssCount;
    const uint64_t sizeY = region.end[1];
    const uint64_t sizeZ = region.end[2];
    const uint64_t total = region.end[0] * sizeY * sizeZ;
    const auto positionOf = [&](uint64_t order) {
        return std::array<uint64_t, 3>{order / (sizeY * sizeZ), order / sizeZ % sizeY, order % sizeZ};
    };

    std::vector<float> concentrations;
    std::vector<double> sizes;
    std::vector<std::unique_ptr<Environment>> built;
    const auto valuesOf = [&](uint64_t i, uint64_t order) {
        const std::array<uint64_t, 3> position = positionOf(order);
        const uint64_t x = position[0], y = position[1], z = position[2];
        float* cellConcentrations = concentrations.data() + i * stride;
        // The N substrates first, then the S ones, each in declaration order.
        const auto substrates = [&](char kind, std::size_t count, const auto& declared, const auto& distributions,
                                    const std::vector<CellValueEntries>& entries, float* into) {
            for (std::size_t k = 0; k < count; ++k) {
                const float concentration =
                    distributedValue<float>(distributions[k], declared[k], declared[k],
                                            gradientValue(x, y, z, kind, static_cast<int>(k)), entriesOf(entries, k),
                                            &CellValueEntry::value, x, y, z);
                requireCellAmount(concentration, kind, k, x, y, z);
                into[k] = concentration;
            }
        };
        substrates('N', nsCount, declaredSubstrates.nsConcentration, declarations.nsDistributions, nsEntries,
                   cellConcentrations);
        substrates('S', ssCount, declaredSubstrates.ssConcentration, declarations.ssDistributions, ssEntries,
                   cellConcentrations + nsCount);
        for (std::size_t k = 0; k < populationCount; ++k) {
            const double declared = declaredCommunity.getPopulations()[k]->getSize();
            const double size =
                distributedValue<double>(declarations.populationDistributions[k], declared / cellCount, 0.0,
                                         gradientValue(x, y, z, 'P', static_cast<int>(k)),
                                         entriesOf(populationEntries, k), &CellValueEntry::size, x, y, z);
            requireCellAmount(size, 'P', k, x, y, z);
            sizes[i * populationCount + k] = size;
        }
    };
    const auto make = [&](uint64_t i, uint64_t order) {
        SubstratesSet values = declaredSubstrates;
        values.volume = cellVolume;
        const float* cellConcentrations = concentrations.data() + i * stride;
        std::copy(cellConcentrations, cellConcentrations + nsCount, values.nsConcentration.begin());
        std::copy(cellConcentrations + nsCount, cellConcentrations + stride, values.ssConcentration.begin());
        const std::vector<double> cellSizes(sizes.begin() + static_cast<std::ptrdiff_t>(i * populationCount),
                                            sizes.begin() + static_cast<std::ptrdiff_t>((i + 1) * populationCount));
        auto community = std::make_unique<Community>(declaredCommunity, cellSizes);
        built[i] = std::make_unique<Environment>(std::move(community), values, cellVolume);
        if (history) {
            const auto [x, y, z] = positionOf(order);
            history->recordStartingCell(x, y, z, *built[i]);
        }
    };
    const auto place = [&](uint64_t i, uint64_t order) {
        const auto [x, y, z] = positionOf(order);
        if (history) history->completeStartingCell(x, y, z, *built[i]);
        lattice->setCell(x, y, z, std::move(built[i]));
    };

    // A community whose copies have something to say (a strategy that cannot
    // be found, say) says it for every cell, in the order of the cells: the
    // first cell is made alone, and only if it wrote nothing to the error
    // stream are the others made on several threads.
    // The history may make the cells' files meanwhile on a thread of its
    // own; making the cells gains little from a thread that would then share
    // a processor with it, since the system hands out the cells' memory one
    // page at a time.
    const int builders = history && history->makesCellFilesAside() ? threads - 1 : threads;
    bool shared = builders > 1 && total > 1;
    for (uint64_t first = 0; first < total; first += kBuildBlock) {
        const uint64_t count = std::min(total - first, kBuildBlock);
        concentrations.resize(count * stride);
        sizes.resize(count * populationCount);
        built.resize(count);
        std::exception_ptr stop;
        uint64_t valued = 0;
        for (; valued < count; ++valued) {
            try {
                valuesOf(valued, first + valued);
            } catch (...) {
                stop = std::current_exception();
                break;
            }
        }
        uint64_t next = 0;
        if (first == 0 && valued > 0 && shared) {
            const std::string said = madeQuietly([&] { make(0, 0); });
            if (!said.empty()) {
                std::cerr << said;
                shared = false;
            }
            place(0, 0);
            next = 1;
        }
        if (shared && valued - next > 1) {
            std::vector<std::exception_ptr> failures(valued, nullptr);
            const int64_t from = static_cast<int64_t>(next);
            const int64_t to = static_cast<int64_t>(valued);
#pragma omp parallel for schedule(static) num_threads(builders)
            for (int64_t i = from; i < to; ++i) {
                try {
                    make(static_cast<uint64_t>(i), first + static_cast<uint64_t>(i));
                } catch (...) {
                    failures[static_cast<std::size_t>(i)] = std::current_exception();
                }
            }
            for (uint64_t i = next; i < valued; ++i) {
                if (failures[i]) std::rethrow_exception(failures[i]);
                place(i, first + i);
            }
        } else {
            for (uint64_t i = next; i < valued; ++i) {
                make(i, first + i);
                place(i, first + i);
            }
        }
        if (stop) std::rethrow_exception(stop);
    }
}
