/*
 * Turns the held allele spectra into concentration tables, one file per population and gene, both
 * for single cells and for the whole lattice. The init functions create tables with only a header;
 * later the widen functions add columns for the values of the last held step, and the write
 * functions append all held steps. Widening has to come before writing, or new values have no
 * column to go to. Cell tables go through writeCellFiles and may use several threads, while the
 * global ones are written by the calling thread. writeGlobalConcentrations ends by clearing the
 * spectra and totals, so whatever needs them must run earlier.
 */
#include "history/concentration_writer.h"

#include <vector>

#include "history/cell_files.h"
#include "history/concentration_table.h"
#include "history/history.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

// The index selects the gene's list in a step of a series, and the name goes into the file name.
struct GeneTable {
    std::size_t geneIndex;
    std::string name;
};

// The genes that get a table: every gene of the groups the first genotype
// has, numbered across the groups.
std::vector<GeneTable> geneTables(const PolymorphPopulation& population) {
    std::vector<GeneTable> genes;
    const GenotypeList& genotypes = population.getGenotypes();
    // The first genotype decides how many genes each group has, so a population without genotypes
    // gets no tables.
    if (genotypes.empty()) return genes;
    const PopulationGenome& genome = population.getGenome();
    // Runs on across the groups while k starts again in each: after a first group of two genes,
    // the first gene of the next group has index 2. The two advance together in the inner loop.
    std::size_t geneIndex = 0;
    for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
        const std::size_t count = genotypes.front().alleles[g].size();
        for (std::size_t k = 0; k < count; ++k, ++geneIndex) {
            // When the genotype has more alleles in a group than the genome has genes, the name is
            // made from the overall index: index 4 gives "gene5".
            std::string name = static_cast<int>(k) < genome.getGenesCount(g)
                                   ? genome.getGene(g, static_cast<int>(k)).getName()
                                   : "gene" + std::to_string(geneIndex + 1);
            genes.push_back({geneIndex, std::move(name)});
        }
    }
    return genes;
}

// Gene `geneIndex` of held step `step` of a series (either kind); empty when
// the series or the step is missing.
template <class Series>
const AlleleList& geneSpectrum(const Series* series, std::size_t step, std::size_t geneIndex, AlleleList& scratch) {
    // The result may be `scratch` itself or a list inside the series, depending on the kind of
    // series. It therefore has to be used before `scratch` is filled again or the series changes.
    if (series == nullptr || step >= series->heldSteps()) {
        scratch.clear();
        return scratch;
    }
    return series->gene(step, geneIndex, scratch);
}

template <class Series>
const AlleleList& lastSpectrum(const Series* series, std::size_t geneIndex, AlleleList& scratch) {
    const std::size_t held = series ? series->heldSteps() : 0;
    // With nothing held, step 0 is passed instead of held - 1, which would wrap around;
    // geneSpectrum then finds it out of range and returns an empty list.
    return geneSpectrum(series, held == 0 ? 0 : held - 1, geneIndex, scratch);
}

// Calls visit(x, y, z, j, population) for every population of cell `c`.
template <class Visit>
void forEachPopulationOf(const OrvHistory3D& history, std::size_t c, Visit&& visit) {
    uint64_t x, y, z;
    history.cellPosition(c, x, y, z);
    const Environment* cell = history.sources().lattice.getCell(x, y, z);
    // A lattice position may have no cell; it is passed over and gets no files.
    if (!cell) return;
    const auto& populations = cell->getCommunity().getPopulations();
    for (std::size_t j = 0; j < populations.size(); ++j)
        visit(x, y, z, j, static_cast<const PolymorphPopulation&>(*populations[j]));
}

// Appends the held steps of one gene; a table met without its header is
// first given one from the last held spectrum. `divisorOf(s)` scales step s.
template <class Series, class Divisor>
void appendHeldSteps(const OrvHistory3D& history, const std::string& path, const Series* series,
                     std::size_t geneIndex, concentration_table::KnownHeaders& known, std::vector<float>& header,
                     std::string& text, Divisor&& divisorOf) {
    AlleleList scratch;
    const std::size_t held = series ? series->heldSteps() : 0;
    if (held == 0) return;
    // The header is read even just after widening, because the columns must follow the values as
    // they stand in the file, including those of alleles no longer present.
    if (!concentration_table::readHeader(path, known, header)) {
        concentration_table::widen(path, lastSpectrum(series, geneIndex, scratch), known);
        if (!concentration_table::readHeader(path, known, header)) return; // reported when written
    }
    // The current step is taken as one past the last held one: at step 100 with 10 held steps the
    // lines are numbered 90 to 99.
    const long long first = history.currentStep() - static_cast<long long>(held);
    text.clear();
    for (std::size_t s = 0; s < held; ++s)
        concentration_table::appendLine(text, first + static_cast<long long>(s), header,
                                        geneSpectrum(series, s, geneIndex, scratch), divisorOf(s));
    StatisticsFile file(path, StatisticsFile::Mode::Append);
    file.write(text);
    // A failed append may have left part of a line behind. Forgetting the header makes the next
    // swap read the file, where widen can drop the broken line.
    if (!file.close()) known.forget(path);
}

} // namespace

// `position` is the place in the cell's own community, printed counting from 1, so the same number
// can mean different populations in different cells.
std::string cellConcentrationPath(uint64_t x, uint64_t y, uint64_t z, std::size_t position,
                                  const std::string& geneName) {
    return std::string(statistics_paths::kCellConcentrationDirectory) + "/" + statistics_paths::cellLabel(x, y, z) +
           ".monomorphConcentrationPop" + std::to_string(position + 1) + "_" + geneName + ".txt";
}

// Here the number comes from the registry, so it need not agree with the number in a cell's file
// names for the same population.
std::string globalConcentrationPath(std::size_t registryIndex, const std::string& geneName) {
    return std::string(statistics_paths::kGlobalConcentrationDirectory) + "/monomorphConcentrationPop" +
           std::to_string(registryIndex + 1) + "_" + geneName + ".txt";
}

void initCellConcentrations(OrvHistory3D& history, uint64_t x, uint64_t y, uint64_t z) {
    ensureStatisticsDirectory(statistics_paths::kCellConcentrationDirectory);
    const Environment* cell = history.sources().lattice.getCell(x, y, z);
    if (!cell) return;
    const auto& populations = cell->getCommunity().getPopulations();
    AlleleList scratch;
    for (std::size_t j = 0; j < populations.size(); ++j) {
        const PolymorphPopulation& population = *populations[j];
        // The mark holds the genotype count the tables were last fitted to; setting it here lets
        // widenCellConcentrations pass over the population until that count changes.
        history.cellRefreshMark(x, y, z, j) = static_cast<unsigned>(population.getGenotypes().size());
        // The header comes from the first held step. If the series is missing or empty, the table
        // starts with no columns and gets them when it is widened.
        const CellSpectrumSeries* series = history.cellSpectrum(x, y, z, j);
        for (const GeneTable& gene : geneTables(population))
            concentration_table::create(cellConcentrationPath(x, y, z, j, gene.name),
                                        geneSpectrum(series, 0, gene.geneIndex, scratch),
                                        history.cellTableHeaders(x, y, z));
    }
}

// Same steps as for a cell, but by registry index and without refresh marks, which exist only for
// cell tables.
void initGlobalConcentrations(OrvHistory3D& history) {
    ensureStatisticsDirectory(statistics_paths::kGlobalConcentrationDirectory);
    const auto& registry = history.sources().registry.getPopulations();
    AlleleList scratch;
    for (std::size_t v = 0; v < registry.size(); ++v) {
        const PolymorphPopulation& population = *registry[v];
        const SpectrumSeries* series = history.globalSpectrum(v);
        for (const GeneTable& gene : geneTables(population))
            concentration_table::create(globalConcentrationPath(v, gene.name),
                                        geneSpectrum(series, 0, gene.geneIndex, scratch), history.globalTableHeaders());
    }
}

void widenCellConcentrations(OrvHistory3D& history) {
    ensureStatisticsDirectory(statistics_paths::kCellConcentrationDirectory);
    // Called before the parallel loop, in which the threads write through the references that
    // cellRefreshMark returns.
    history.reserveCellRefreshMarks();
    writeCellFiles(history.cellCount(), history.threads(), [&history](std::size_t c) {
        // Kept from one cell (and one swap) to the next on each thread.
        thread_local AlleleList scratch;
        // `scratch` needs no capture: a thread_local variable has static storage, and the lambda
        // uses the one of the thread it runs on.
        forEachPopulationOf(history, c, [&history](uint64_t x, uint64_t y, uint64_t z, std::size_t j,
                                                   const PolymorphPopulation& population) {
            const auto genotypeCount = static_cast<unsigned>(population.getGenotypes().size());
            unsigned& mark = history.cellRefreshMark(x, y, z, j);
            // The tables are looked at only when the genotype count differs from the mark, whether
            // it rose or fell, which spares the comparison for unchanged populations.
            if (genotypeCount == mark) return;
            const CellSpectrumSeries* series = history.cellSpectrum(x, y, z, j);
            for (const GeneTable& gene : geneTables(population))
                concentration_table::widen(cellConcentrationPath(x, y, z, j, gene.name),
                                           lastSpectrum(series, gene.geneIndex, scratch),
                                           history.cellTableHeaders(x, y, z));
            // Set only after all genes are done: if an exception stops the widening, the old mark
            // stays and the next call tries again.
            mark = genotypeCount;
        });
    });
}

void writeCellConcentrations(OrvHistory3D& history) {
    history.reserveCellRefreshMarks();
    writeCellFiles(history.cellCount(), history.threads(), [&history](std::size_t c) {
        // Kept from one cell (and one swap) to the next on each thread.
        thread_local std::vector<float> header;
        thread_local std::string text;
        // `header` and `text` are overwritten for every table, so nothing passes from one gene to
        // the next but their storage. The divisor is 1 because the weights of a cell series are
        // already shares.
        forEachPopulationOf(history, c, [&history](uint64_t x, uint64_t y, uint64_t z, std::size_t j,
                                                   const PolymorphPopulation& population) {
            const CellSpectrumSeries* series = history.cellSpectrum(x, y, z, j);
            for (const GeneTable& gene : geneTables(population))
                appendHeldSteps(history, cellConcentrationPath(x, y, z, j, gene.name), series, gene.geneIndex,
                                history.cellTableHeaders(x, y, z), header, text, [](std::size_t) { return 1.0; });
        });
    });
}

// No count is compared here; widen itself returns early for a table whose known header has all the
// values.
void widenGlobalConcentrations(OrvHistory3D& history) {
    ensureStatisticsDirectory(statistics_paths::kGlobalConcentrationDirectory);
    const auto& registry = history.sources().registry.getPopulations();
    AlleleList scratch;
    for (std::size_t v = 0; v < registry.size(); ++v) {
        const PolymorphPopulation& population = *registry[v];
        const SpectrumSeries* series = history.globalSpectrum(v);
        for (const GeneTable& gene : geneTables(population))
            concentration_table::widen(globalConcentrationPath(v, gene.name),
                                       lastSpectrum(series, gene.geneIndex, scratch), history.globalTableHeaders());
    }
}

// Global weights become shares only here, each divided by the total of the same registry entry at
// the same step.
void writeGlobalConcentrations(OrvHistory3D& history) {
    std::vector<float> header;
    std::string text;
    const PopulationTotals& totals = history.totals();
    const auto& registry = history.sources().registry.getPopulations();
    for (std::size_t v = 0; v < registry.size(); ++v) {
        const SpectrumSeries* series = history.globalSpectrum(v);
        const std::size_t held = series ? series->heldSteps() : 0;
        // The totals have one row per held step of the lattice; a series
        // that is shorter covers the last of them.
        const std::size_t firstRow = totals.rows() > held ? totals.rows() - held : 0;
        for (const GeneTable& gene : geneTables(*registry[v]))
            appendHeldSteps(history, globalConcentrationPath(v, gene.name), series, gene.geneIndex,
                            history.globalTableHeaders(), header, text,
                            [&totals, firstRow, v](std::size_t s) { return totals.at(firstRow + s, v); });
    }
    // Comes after the loop over the registry, since the lines above still read both the spectra
    // and the totals.
    history.clearSpectra();
    history.totals().release();
}
