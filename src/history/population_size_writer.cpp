#include "history/population_size_writer.h"

#include <algorithm>
#include <string>
#include <vector>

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

    // The registry column of every population of every cell, found on this
    // thread: the registry's look-up keeps a cache that the cells share.
    // Cell c's columns are columnOf[firstColumn[c]] to columnOf[firstColumn[c + 1]].
    const std::size_t cellCount = history.cellCount();
    std::vector<std::size_t> firstColumn(cellCount + 1, 0);
    std::vector<int> columnOf;
    for (std::size_t c = 0; c < cellCount; ++c) {
        uint64_t x, y, z;
        history.cellPosition(c, x, y, z);
        if (const Environment* cell = sources.lattice.getCell(x, y, z)) {
            for (const PolymorphPopulation* population : cell->getCommunity().getPopulations())
                columnOf.push_back(history.registryIndexOf(*population));
        }
        firstColumn[c + 1] = columnOf.size();
    }

    // A cell's row of step r: each population's size in its registry column,
    // 0 in the others.
    const auto fillRow = [&](std::size_t c, CellHistory::Cursor& series, std::size_t r, std::vector<double>& row) {
        std::fill(row.begin(), row.end(), 0.0);
        const auto sizes = series.populationSizes(r);
        const std::size_t cellColumns = firstColumn[c + 1] - firstColumn[c];
        const int* cellColumn = columnOf.data() + firstColumn[c];
        for (std::size_t l = 0; l < sizes.size() && l < cellColumns; ++l) {
            if (cellColumn[l] >= 0) row[cellColumn[l]] = sizes[l];
        }
    };

    // The lattice totals add the cells in order, whatever the threads.
    std::vector<double> row(columns);
    for (std::size_t c = 0; c < cellCount; ++c) {
        uint64_t x, y, z;
        history.cellPosition(c, x, y, z);
        CellHistory::Cursor series(history.cellHistory(x, y, z));
        for (std::size_t r = 0; r < series.heldSteps() && r < steps; ++r) {
            fillRow(c, series, r, row);
            double* sum = totals.row(r);
            for (std::size_t k = 0; k < columns; ++k) sum[k] += row[k];
        }
    }

    if (cellFiles) {
        writeCellFiles(cellCount, history.threads(), [&](std::size_t c) {
            // Kept from one cell (and one swap) to the next on each thread.
            thread_local std::vector<double> cellRow;
            thread_local std::string cellText;
            cellRow.resize(columns);
            uint64_t x, y, z;
            history.cellPosition(c, x, y, z);
            CellHistory::Cursor series(history.cellHistory(x, y, z));
            cellText.clear();
            for (std::size_t r = 0; r < series.heldSteps(); ++r) {
                fillRow(c, series, r, cellRow);
                appendRow(cellText, cellRow.data(), columns);
            }
            history.awaitCellFile(CellFileStarter::kPopulationSizes, c);
            StatisticsFile file(statistics_paths::cellPopSizePath(x, y, z), StatisticsFile::Mode::Append);
            file.write(cellText);
        });
    }

    std::string text;
    for (std::size_t r = 0; r < steps; ++r) appendRow(text, totals.row(r), columns);
    StatisticsFile file(statistics_paths::kPopSizeFile, StatisticsFile::Mode::Append);
    file.write(text);
}
