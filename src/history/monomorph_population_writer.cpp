/*
 * Writes the genotypes of the populations in each lattice cell as plain-text tables, one file per
 * cell and population. writeMonomorphPopulations first makes the directory in a serial pass, then
 * hands writeCellFiles a callback that builds the path, opens a truncating StatisticsFile and
 * passes its stream to writeMonomorphPopulation. The file name carries the generation and the
 * closing line of the table the step counter, so for a positive counter the two differ by one.
 */
#include "history/monomorph_population_writer.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "history/cell_files.h"
#include "history/history.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

// std::setw sets a least width: a longer value is printed in full and pushes the rest of its line
// to the right.
constexpr int kAlleleField = 20;
constexpr int kLabelField = 25;
constexpr std::array<const char*, PopulationGenome::GROUP_COUNT> kGroupLabels = {
    "nSS util. genes", "SS util. genes", "SS prod. genes", "Immune genes", "Chemotaxis genes"};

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
    // Held as a double so that the shares below divide in floating point; the early return for
    // zero keeps that division defined.
    const double total = population.getSize();
    if (total == 0) {
        out << "Population is dead, concentrations are equal to 0\n";
        return;
    }
    const GenotypeList& genotypes = population.getGenotypes();
    // A group without genes still takes one field.
    std::array<int, PopulationGenome::GROUP_COUNT> widthUnits{1, 1, 1, 1, 1};
    // The first genotype sets the widths for the whole table, so headings line up with rows as
    // long as the genotypes agree in their gene counts. Three genes in a group give its heading 60
    // characters.
    if (!genotypes.empty()) {
        for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
            const auto count = static_cast<int>(genotypes.front().alleles[g].size());
            widthUnits[g] = count == 0 ? 1 : count;
        }
    }
    int allUnits = 0;
    for (int units : widthUnits) allUnits += units;

    out << std::left << std::setw(kLabelField) << "Gene allelic values " << std::right
        << std::setw(allUnits * kAlleleField) << "Concentration" << std::setw(kLabelField) << "PartOfPopulationSize"
        << '\n';
    out << std::left;
    for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g)
        out << std::setw(kAlleleField * widthUnits[g]) << kGroupLabels[g];
    out << '\n';

    for (const Genotype& genotype : genotypes) {
        // The row before ended with std::right, which stays set on the stream.
        out << std::left;
        for (const std::vector<float>& values : genotype.alleles) {
            if (values.empty()) {
                out << std::setw(kAlleleField) << "No such genes";
                continue;
            }
            for (float value : values) out << std::setw(kAlleleField) << value;
        }
        // Everything from the first share on carries seven digits.
        out << '\t' << std::setprecision(7) << genotype.size / total << std::right << std::setw(kLabelField)
            << genotype.size << '\n';
    }
    out << std::setprecision(7) << "\nPopulationSize on " << iteration << " generation is equal to " << total;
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
