#include "history/substrate_dump_writer.h"

#include <span>
#include <string>
#include <vector>

#include "history/cell_files.h"
#include "history/history.h"
#include "history/number_text.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

namespace {

void appendValues(std::string& text, std::span<const float> values) {
    for (float value : values) {
        appendNumber(text, value);
        text += '\t';
    }
}

// Adds cell volume times concentration of every cell to the sums of every
// held step and substrate: cells one after another (x-major), so each sum
// is built in the same order as a loop over the cells for that step.
template <class Concentrations>
void addCellShares(const OrvHistory3D& history, std::size_t steps, std::size_t count, float cellVolume,
                   std::vector<float>& sums, Concentrations concentrations) {
    sums.assign(steps * count, 0.0f);
    for (uint64_t x = 0; x < history.getSizeX(); ++x) {
        for (uint64_t y = 0; y < history.getSizeY(); ++y) {
            for (uint64_t z = 0; z < history.getSizeZ(); ++z) {
                CellHistory::Cursor series(history.cellHistory(x, y, z));
                for (std::size_t t = 0; t < steps && t < series.heldSteps(); ++t) {
                    const std::span<const float> values = concentrations(series, t);
                    float* sum = sums.data() + t * count;
                    for (std::size_t s = 0; s < count && s < values.size(); ++s) sum[s] += cellVolume * values[s];
                }
            }
        }
    }
}

} // namespace

void latticeMeanConcentrations(const OrvHistory3D& history, std::vector<float>& ns, std::vector<float>& ss) {
    const HistorySources& sources = history.sources();
    const Environment* first = sources.lattice.getCell(0, 0, 0);
    const float cellVolume = first ? first->getVolume() : 0.0f;
    const float totalVolume = sources.totalVolume;
    const auto nsCount = static_cast<std::size_t>(sources.substrates.nsCount);
    const auto ssCount = static_cast<std::size_t>(sources.substrates.ssCount);
    const auto nsOf = [](CellHistory::Cursor& c, std::size_t t) { return c.nsConcentrations(t); };
    const auto ssOf = [](CellHistory::Cursor& c, std::size_t t) { return c.ssConcentrations(t); };

    const std::size_t steps = history.heldSteps();
    addCellShares(history, steps, nsCount, cellVolume, ns, nsOf);
    addCellShares(history, steps, ssCount, cellVolume, ss, ssOf);
    for (float& sum : ns) sum = sum / totalVolume;
    for (float& sum : ss) sum = sum / totalVolume;
}

void writeSubstrateDump(const OrvHistory3D& history) {
    const HistorySources& sources = history.sources();
    const auto nsCount = static_cast<std::size_t>(sources.substrates.nsCount);
    const auto ssCount = static_cast<std::size_t>(sources.substrates.ssCount);
    std::vector<float> nsMeans, ssMeans;
    latticeMeanConcentrations(history, nsMeans, ssMeans);
    std::string text;
    for (std::size_t t = 0; t < history.heldSteps(); ++t) {
        text += "NS\t";
        for (std::size_t s = 0; s < nsCount; ++s) {
            appendNumber(text, nsMeans[t * nsCount + s]);
            text += '\t';
        }
        text += "SS\t";
        for (std::size_t s = 0; s < ssCount; ++s) {
            appendNumber(text, ssMeans[t * ssCount + s]);
            text += '\t';
        }
        text += '\n';
    }
    StatisticsFile file(statistics_paths::kSubstrateDumpFile, StatisticsFile::Mode::Append);
    file.write(text);
}

void writeCellSubstrateDumps(const OrvHistory3D& history) {
    writeCellFiles(history.cellCount(), history.threads(), [&history](std::size_t c) {
        // Kept from one cell (and one swap) to the next on each thread.
        thread_local std::string text;
        uint64_t x, y, z;
        history.cellPosition(c, x, y, z);
        CellHistory::Cursor series(history.cellHistory(x, y, z));
        text.clear();
        for (std::size_t t = 0; t < series.heldSteps(); ++t) {
            text += "NS\t";
            appendValues(text, series.nsConcentrations(t));
            text += "SS\t";
            appendValues(text, series.ssConcentrations(t));
            text += '\n';
        }
        history.awaitCellFile(CellFileStarter::kSubstrateDump, c);
        StatisticsFile file(statistics_paths::cellSubstrateDumpPath(x, y, z), StatisticsFile::Mode::Append);
        file.write(text);
    });
}
