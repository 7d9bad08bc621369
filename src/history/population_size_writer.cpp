#include "history/population_size_writer.h"

#include <string>
#include <vector>

#include "history/history.h"
#include "history/number_text.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

void appendRow(std::string& text, const double* row, std::size_t columns) {
    for (std::size_t c = 0; c < columns; ++c) {
        appendNumber(text, row[c]);
        text += '\t';
    }
    text += '\n';
}

} // namespace

void writePopSizes(OrvHistory3D& history, bool cellFiles) {
    const HistorySources& sources = history.sources();
    const std::size_t steps = history.heldSteps();
    const std::size_t columns = sources.registry.getPopulations().size();
    PopulationTotals& totals = history.totals();
    totals.reset(steps, columns);

    std::vector<int> columnOf; // registry column of every population of the cell
    std::vector<double> row(columns);
    std::string text;
    for (uint64_t x = 0; x < history.getSizeX(); ++x) {
        for (uint64_t y = 0; y < history.getSizeY(); ++y) {
            for (uint64_t z = 0; z < history.getSizeZ(); ++z) {
                columnOf.clear();
                if (const Environment* cell = sources.lattice.getCell(x, y, z)) {
                    for (const PolymorphPopulation* population : cell->getCommunity().getPopulations())
                        columnOf.push_back(history.registryIndexOf(*population));
                }
                const CellHistory& series = history.cellHistory(x, y, z);
                text.clear();
                for (std::size_t r = 0; r < series.heldSteps(); ++r) {
                    std::fill(row.begin(), row.end(), 0.0);
                    const auto sizes = series.populationSizes(r);
                    for (std::size_t l = 0; l < sizes.size() && l < columnOf.size(); ++l) {
                        if (columnOf[l] >= 0) row[columnOf[l]] = sizes[l];
                    }
                    if (r < steps) {
                        double* sum = totals.row(r);
                        for (std::size_t c = 0; c < columns; ++c) sum[c] += row[c];
                    }
                    if (cellFiles) appendRow(text, row.data(), columns);
                }
                if (!cellFiles) continue;
                StatisticsFile file(statistics_paths::cellPopSizePath(x, y, z), StatisticsFile::Mode::Append);
                file.write(text);
            }
        }
    }

    text.clear();
    for (std::size_t r = 0; r < steps; ++r) appendRow(text, totals.row(r), columns);
    StatisticsFile file(statistics_paths::kPopSizeFile, StatisticsFile::Mode::Append);
    file.write(text);
}
