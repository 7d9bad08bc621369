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

#include <cmath>
#include <sstream>

namespace {

// More cells than this cannot be held in memory; the run stops before any is built.
constexpr uint64_t kMaxCells = 100000000;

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
    std::vector<double> sizes(populationCount);
    for (uint64_t x = 0; x < region.end[0]; ++x) {
        for (uint64_t y = 0; y < region.end[1]; ++y) {
            for (uint64_t z = 0; z < region.end[2]; ++z) {
                SubstratesSet values = declarations.substrateSet;
                values.volume = cellVolume;
                for (int k = 0; k < values.nsCount; ++k) {
                    float& concentration = values.nsConcentration[k];
                    concentration = distributedValue<float>(declarations.nsDistributions[k], concentration,
                                                            concentration, gradientValue(x, y, z, 'N', k),
                                                            entriesOf(nsEntries, k), &CellValueEntry::value, x, y, z);
                    requireCellAmount(concentration, 'N', static_cast<std::size_t>(k), x, y, z);
                }
                for (int k = 0; k < values.ssCount; ++k) {
                    float& concentration = values.ssConcentration[k];
                    concentration = distributedValue<float>(declarations.ssDistributions[k], concentration,
                                                            concentration, gradientValue(x, y, z, 'S', k),
                                                            entriesOf(ssEntries, k), &CellValueEntry::value, x, y, z);
                    requireCellAmount(concentration, 'S', static_cast<std::size_t>(k), x, y, z);
                }
                for (std::size_t k = 0; k < populationCount; ++k) {
                    const double declared = declaredCommunity.getPopulations()[k]->getSize();
                    sizes[k] =
                        distributedValue<double>(declarations.populationDistributions[k], declared / cellCount, 0.0,
                                                 gradientValue(x, y, z, 'P', static_cast<int>(k)),
                                                 entriesOf(populationEntries, k), &CellValueEntry::size, x, y, z);
                    requireCellAmount(sizes[k], 'P', k, x, y, z);
                }
                auto community = std::make_unique<Community>(declaredCommunity, sizes);
                auto cell = std::make_unique<Environment>(std::move(community), values, cellVolume);
                if (history) history->initialiseCell(x, y, z, *cell);
                lattice->setCell(x, y, z, std::move(cell));
            }
        }
    }
}
