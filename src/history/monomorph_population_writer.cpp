#include "history/monomorph_population_writer.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "history/cell_files.h"
#include "history/history.h"
#include "history/number_text.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

constexpr std::size_t kAlleleField = 20;
constexpr std::size_t kLabelField = 25;
constexpr std::array<const char*, PopulationGenome::GROUP_COUNT> kGroupLabels = {
    "nSS util. genes", "SS util. genes", "SS prod. genes", "Immune genes", "Chemotaxis genes"};

// Appends `text` and then spaces up to `width` characters (left), or the
// spaces first (right); a longer text is appended whole.
void appendPadded(std::string& out, std::string_view text, std::size_t width, bool left) {
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out.append(text);
    if (left) out.append(pad, ' ');
}

void appendNumberPadded(std::string& out, double value, int precision, std::size_t width, bool left) {
    std::string number;
    appendNumber(number, value, precision);
    appendPadded(out, number, width, left);
}

} // namespace

std::string monomorphPopulationPath(uint64_t x, uint64_t y, uint64_t z, std::size_t position,
                                    unsigned long long generation) {
    std::ostringstream name;
    // The position counts from zero and the name from one: position 0 in generation 42 gives
    // ".monomorphPop1_on_000042_generation.txt".
    name << statistics_paths::kMonomorphPopulationDirectory << '/' << statistics_paths::cellLabel(x, y, z)
         << ".monomorphPop" << position + 1 << "_on_" << std::setw(6) << std::setfill('0') << generation
         << "_generation.txt";
    return name.str();
}

void writeMonomorphPopulation(std::ostream& out, PolymorphPopulation& population, long long iteration) {
    const double total = population.getSize();
    if (total == 0) {
        out << "Population is dead, concentrations are equal to 0\n";
        return;
    }
    const GenotypeList& genotypes = population.getGenotypes();
    // A group without genes still takes one field.
    std::array<int, PopulationGenome::GROUP_COUNT> widthUnits{1, 1, 1, 1, 1};
    if (!genotypes.empty()) {
        for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
            const auto count = static_cast<int>(genotypes.front().alleles[g].size());
            widthUnits[g] = count == 0 ? 1 : count;
        }
    }
    std::size_t allUnits = 0;
    for (int units : widthUnits) allUnits += static_cast<std::size_t>(units);

    // The table is made as text and handed over in one piece: these files
    // are written by the hundred thousand, and a stream formats numbers
    // several times slower.
    std::string text;
    appendPadded(text, "Gene allelic values ", kLabelField, true);
    appendPadded(text, "Concentration", allUnits * kAlleleField, false);
    appendPadded(text, "PartOfPopulationSize", kLabelField, false);
    text += '\n';
    for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g)
        appendPadded(text, kGroupLabels[g], kAlleleField * static_cast<std::size_t>(widthUnits[g]), true);
    text += '\n';

    // Six digits up to the first share, seven from there on, the values of
    // the later genotypes included.
    int precision = 6;
    for (const Genotype& genotype : genotypes) {
        for (const std::vector<float>& values : genotype.alleles) {
            if (values.empty()) {
                appendPadded(text, "No such genes", kAlleleField, true);
                continue;
            }
            for (float value : values) appendNumberPadded(text, value, precision, kAlleleField, true);
        }
        precision = 7;
        text += '\t';
        appendNumber(text, genotype.size / total, precision);
        appendNumberPadded(text, genotype.size, precision, kLabelField, false);
        text += '\n';
    }
    text += "\nPopulationSize on ";
    appendInteger(text, iteration);
    text += " generation is equal to ";
    appendNumber(text, total, 7);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeMonomorphPopulations(const OrvHistory3D& history) {
    const HistorySources& sources = history.sources();
    const long long counter = history.currentStep();
    // Counters 0 and 1 both give generation 0; without the test, a counter of 0 would wrap to a
    // huge unsigned number.
    const unsigned long long generation = counter > 0 ? static_cast<unsigned long long>(counter - 1) : 0;
    const std::size_t registrySize = sources.registry.getPopulations().size();
    // Used by both loops below, so the directory is made exactly when some cell has a table to
    // write. A null cell counts as having none.
    const auto tables = [&](const Environment* cell) {
        return cell ? std::min(cell->getCommunity().getPopulations().size(), registrySize) : std::size_t{0};
    };
    // The directory is made once, before the first table, and not by the
    // cells at the same time.
    for (std::size_t c = 0; c < history.cellCount(); ++c) {
        uint64_t x, y, z;
        history.cellPosition(c, x, y, z);
        if (tables(sources.lattice.getCell(x, y, z)) > 0) {
            ensureStatisticsDirectory(statistics_paths::kMonomorphPopulationDirectory);
            break;
        }
    }
    writeCellFiles(history.cellCount(), history.threads(), [&](std::size_t c) {
        uint64_t x, y, z;
        history.cellPosition(c, x, y, z);
        const Environment* cell = sources.lattice.getCell(x, y, z);
        const std::size_t count = tables(cell);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& populations = cell->getCommunity().getPopulations();
            StatisticsFile file(monomorphPopulationPath(x, y, z, i, generation), StatisticsFile::Mode::Truncate);
            if (file.isOpen()) writeMonomorphPopulation(file.stream(), *populations[i], counter);
        }
    });
}
