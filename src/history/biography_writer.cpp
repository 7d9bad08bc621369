#include "history/biography_writer.h"

#include <iostream>
#include <span>
#include <vector>

#include "history/history.h"
#include "history/number_text.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

namespace {

// The label becomes the file name unchanged, so labels have to differ between substrates and
// populations for each to have a file of its own.
std::string biographyPath(const std::string& label) {
    return std::string(statistics_paths::kBiographyDirectory) + "/" + label + ".txt";
}

// z runs fastest and x slowest: a 2 x 1 x 2 lattice is visited as (0,0,0), (0,0,1), (1,0,0),
// (1,0,1). A change of this order must be matched by the cell positions that appendSteps uses, or
// the columns no longer fit their headers.
template <class Visit>
void forEachCell(const OrvHistory3D& history, Visit&& visit) {
    for (uint64_t x = 0; x < history.getSizeX(); ++x) {
        for (uint64_t y = 0; y < history.getSizeY(); ++y) {
            for (uint64_t z = 0; z < history.getSizeZ(); ++z) visit(x, y, z);
        }
    }
}

// Positions are printed counting from 1, so cell (0, 0, 2) gets the field "(1, 1, 3)". Truncate
// mode discards what an earlier file of that name held.
void writeHeader(const OrvHistory3D& history, const std::string& label, const std::string& path) {
    std::string text = label + "\t";
    forEachCell(history, [&text](uint64_t x, uint64_t y, uint64_t z) {
        text += '(';
        appendInteger(text, static_cast<long long>(x + 1));
        text += ", ";
        appendInteger(text, static_cast<long long>(y + 1));
        text += ", ";
        appendInteger(text, static_cast<long long>(z + 1));
        text += ")\t";
    });
    text += '\n';
    StatisticsFile file(path, StatisticsFile::Mode::Truncate);
    file.write(text);
}

// The part of every held step's line that one block of cells writes; the
// parts are reused from file to file.
struct StepLines {
    std::vector<std::vector<std::string>> parts;
};

// Appends the held steps of one quantity; `field` writes the value of a cell
// (by its x-major position) at a held step. Cells are visited once each,
// filling the lines of all steps side by side. The cells are cut into one
// block per thread of the history, each block writing its own part of every
// line; a line is the parts in the order of the blocks, the first beginning
// with the step and the last ending the line, so that the bytes do not depend
// on the number of blocks. The parts go to the file one after another, never
// joined: a file's held lines are as large as the cells' records.
template <class Field>
void appendSteps(const OrvHistory3D& history, const std::string& path, StepLines& buffers, Field&& field) {
    const long long first = history.firstHeldStep();
    const std::size_t held = history.heldSteps();
    const std::size_t cells = history.cellCount();
    const int blocks = history.threads() > 1 && cells > 1 ? history.threads() : 1;
    std::vector<std::vector<std::string>>& parts = buffers.parts;
    if (parts.size() < static_cast<std::size_t>(blocks)) parts.resize(static_cast<std::size_t>(blocks));
    const auto fill = [&](int block) {
        std::vector<std::string>& lines = parts[static_cast<std::size_t>(block)];
        if (lines.size() < held) lines.resize(held);
        for (std::size_t t = 0; t < held; ++t) {
            lines[t].clear();
            if (block == 0) {
                appendInteger(lines[t], first + static_cast<long long>(t));
                lines[t] += '\t';
            }
        }
        const std::size_t begin = cells * static_cast<std::size_t>(block) / static_cast<std::size_t>(blocks);
        const std::size_t end = cells * static_cast<std::size_t>(block + 1) / static_cast<std::size_t>(blocks);
        for (std::size_t cellIndex = begin; cellIndex < end; ++cellIndex) {
            uint64_t x, y, z;
            history.cellPosition(cellIndex, x, y, z);
            CellHistory::Cursor series(history.cellHistory(x, y, z));
            for (std::size_t t = 0; t < held; ++t) {
                field(lines[t], series, cellIndex, t);
                lines[t] += '\t';
            }
        }
        if (block == blocks - 1)
            for (std::size_t t = 0; t < held; ++t) lines[t] += '\n';
    };
    if (blocks > 1) {
#pragma omp parallel for schedule(static, 1) num_threads(blocks)
        for (int block = 0; block < blocks; ++block) fill(block);
    } else {
        fill(0);
    }
    // Through the file's stream, which hands what it gathers to the file in
    // large pieces: the parts are many and small.
    StatisticsFile file(path, StatisticsFile::Mode::Append);
    std::ostream& out = file.stream();
    for (std::size_t t = 0; t < held; ++t) {
        for (int block = 0; block < blocks; ++block) {
            const std::string& part = parts[static_cast<std::size_t>(block)][t];
            out.write(part.data(), static_cast<std::streamsize>(part.size()));
        }
    }
}

template <class Concentrations>
void appendSubstrate(const OrvHistory3D& history, const std::string& name, std::size_t s, StepLines& text,
                     Concentrations concentrations) {
    appendSteps(history, biographyPath(name), text,
                [s, &concentrations](std::string& out, CellHistory::Cursor& series, std::size_t, std::size_t t) {
                    const std::span<const float> values =
                        t < series.heldSteps() ? concentrations(series, t) : std::span<const float>();
                    if (s < values.size())
                        appendNumber(out, values[s]);
                    else
                        out += '0';
                });
}

} // namespace

// The number is the position in the whole registry, not a count within the kind: with no declared
// names, index 2 of kind 1 gives "Inf3". An unknown kind is reported on cerr and the label is then
// the bare number, "3".
std::string populationLabel(const OrvHistory3D& history, std::size_t index) {
    const HistorySources& sources = history.sources();
    if (index < sources.populationNames.size()) return sources.populationNames[index];
    std::string prefix;
    switch (sources.registry.getPopulations()[index]->getKind()) {
    case 0: prefix = "Pop"; break;
    case 1: prefix = "Inf"; break;
    case 2: prefix = "Phage"; break;
    default:
        std::cerr << "Bad population type in printForEachSubstrateAndPopulationStatistics()" << std::endl;
        break;
    }
    return prefix + std::to_string(index + 1);
}

std::string populationBiographyPath(const OrvHistory3D& history, std::size_t index) {
    return biographyPath(populationLabel(history, index));
}

void writeBiographyHeaders(const OrvHistory3D& history) {
    const HistorySources& sources = history.sources();
    for (const std::string& name : sources.substrates.nsNames()) writeHeader(history, name, biographyPath(name));
    for (const std::string& name : sources.substrates.ssNames()) writeHeader(history, name, biographyPath(name));
    // The labels come from populationLabel, as in populationBiographyPath, so headers and later
    // data lines reach the same file.
    for (std::size_t i = 0; i < sources.registry.getPopulations().size(); ++i) {
        const std::string label = populationLabel(history, i);
        writeHeader(history, label, biographyPath(label));
    }
}

void printForEachSubstrateAndPopulationStatistics(const OrvHistory3D& history) {
    // Every file gets all held steps at once; its bytes are those of one
    // line appended per step.
    const HistorySources& sources = history.sources();
    StepLines text;
    const auto ns = [](CellHistory::Cursor& c, std::size_t t) { return c.nsConcentrations(t); };
    const auto ss = [](CellHistory::Cursor& c, std::size_t t) { return c.ssConcentrations(t); };
    for (std::size_t s = 0; s < sources.substrates.nsNames().size(); ++s)
        appendSubstrate(history, sources.substrates.nsNames()[s], s, text, ns);
    for (std::size_t s = 0; s < sources.substrates.ssNames().size(); ++s)
        appendSubstrate(history, sources.substrates.ssNames()[s], s, text, ss);

    const auto& registry = sources.registry.getPopulations();
    std::vector<int> positionInCell;
    const std::size_t cellCount = history.cellCount();
    const int threads = cellCount > 1 ? history.threads() : 1;
    for (std::size_t i = 0; i < registry.size(); ++i) {
        // Where each cell keeps this code, looked up once per swap.
        const GenomeID id = registry[i]->getGenome().getID();
        positionInCell.resize(cellCount);
        const auto lookUp = [&](std::size_t cellIndex) {
            uint64_t x, y, z;
            history.cellPosition(cellIndex, x, y, z);
            int position = -1;
            if (const Environment* cell = sources.lattice.getCell(x, y, z)) {
                const auto& index = cell->getCommunity().getGenomeIndex();
                const auto found = index.find(id);
                if (found != index.end()) position = found->second;
            }
            positionInCell[cellIndex] = position;
        };
        if (threads > 1) {
#pragma omp parallel for schedule(static) num_threads(threads)
            for (long long c = 0; c < static_cast<long long>(cellCount); ++c) lookUp(static_cast<std::size_t>(c));
        } else {
            for (std::size_t c = 0; c < cellCount; ++c) lookUp(c);
        }
        appendSteps(history, populationBiographyPath(history, i), text,
                    [&positionInCell](std::string& out, CellHistory::Cursor& series, std::size_t cellIndex,
                                      std::size_t t) {
                        const int m = positionInCell[cellIndex];
                        const std::span<const double> sizes =
                            t < series.heldSteps() ? series.populationSizes(t) : std::span<const double>();
                        if (m < 0 || static_cast<std::size_t>(m) >= sizes.size())
                            out += '0';
                        else
                            appendNumber(out, sizes[m]);
                    });
    }
}
