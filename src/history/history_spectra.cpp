// The allele spectra the history keeps in the monomorph model: per cell and
// population, the share of the population carrying each allele value of each
// gene; over the lattice, per registry entry, the organisms carrying it.

#include "history/history.h"

#include <omp.h>

#include <algorithm>
#include <array>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

// How many genes of each group the genotypes of a population carry (those of
// its first genotype; none without genotypes), and their total.
struct GeneLayout {
    std::array<std::size_t, PopulationGenome::GROUP_COUNT> groups{};
    std::size_t genes = 0;

    explicit GeneLayout(const GenotypeList& genotypes) {
        if (genotypes.empty()) return;
        for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
            groups[g] = genotypes.front().alleles[g].size();
            genes += groups[g];
        }
    }
};

// Adds the organisms of every genotype to the list of each of its allele
// values in `step`, genotype by genotype, for the genes numbered `first`,
// first + stride, ... only: lists of different genes never meet, so threads
// sharing the genes out between them add to each list in the same order.
void addGenotypes(const GenotypeList& genotypes, const GeneLayout& layout, StepSpectra& step, std::size_t first = 0,
                  std::size_t stride = 1) {
    for (const Genotype& genotype : genotypes) {
        std::size_t offset = 0;
        for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
            const std::vector<float>& values = genotype.alleles[g];
            const std::size_t count = std::min(values.size(), layout.groups[g]);
            for (std::size_t k = 0; k < count; ++k)
                if ((offset + k) % stride == first) addAlleleWeight(step[offset + k], values[k], genotype.size);
            offset += layout.groups[g];
        }
    }
}

} // namespace

void OrvHistory3D::recordCellSpectra(std::size_t cellIndex, const Environment& cell, StepSpectra& scratch) {
    std::vector<CellSpectrumSeries>& perPopulation = cellSpectra_[cellIndex];
    const auto& populations = cell.getCommunity().getPopulations();
    if (perPopulation.size() < populations.size()) perPopulation.resize(populations.size());
    for (std::size_t j = 0; j < populations.size(); ++j) {
        const PolymorphPopulation& population = *populations[j];
        const GenotypeList& genotypes = population.getGenotypes();
        const GeneLayout layout(genotypes);
        scratch.resize(layout.genes);
        for (AlleleList& list : scratch) list.clear();
        addGenotypes(genotypes, layout, scratch);
        // In the cell, the organisms become shares of the population.
        const double total = population.getSize();
        for (AlleleList& list : scratch) {
            for (AlleleWeight& entry : list) entry.weight = total == 0 ? 0.0 : entry.weight / total;
        }
        perPopulation[j].append(scratch);
    }
}

bool OrvHistory3D::makeLatticeStep(std::size_t cellIndex, const PolymorphPopulation& population, LatticeShare& share) {
    // The lattice-wide spectra are kept by time: the step just recorded for
    // this cell, whatever step the population's own record in the cell is at.
    const int v = registryIndexOf(population);
    if (v < 0) return false;
    const std::size_t recorded = cells_[cellIndex].heldSteps();
    share.population = &population;
    share.entry = static_cast<std::size_t>(v);
    share.step = recorded == 0 ? 0 : recorded - 1;
    if (globalSpectra_.size() <= share.entry) globalSpectra_.resize(share.entry + 1);
    share.spectra = &globalSpectra_[share.entry].stepAt(share.step, GeneLayout(population.getGenotypes()).genes);
    return true;
}

void OrvHistory3D::recordSpectra(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) {
    const std::size_t cellIndex = flat(x, y, z);
    if (cellSpectra_.size() < cells_.size()) cellSpectra_.resize(cells_.size());
    if (cellSteps_.empty()) cellSteps_.resize(1);
    recordCellSpectra(cellIndex, cell, cellSteps_.front());
    LatticeShare share;
    for (const PolymorphPopulation* population : cell.getCommunity().getPopulations())
        if (makeLatticeStep(cellIndex, *population, share))
            addGenotypes(population->getGenotypes(), GeneLayout(population->getGenotypes()), *share.spectra);
}

void OrvHistory3D::recordLatticeSpectra(const Lattice3D& lattice, int threads) {
    if (cellSpectra_.size() < cells_.size()) cellSpectra_.resize(cells_.size());
    const int64_t cellCount = static_cast<int64_t>(lattice.cellCount());
    const auto indexOf = [&](uint64_t at) {
        const std::array<uint64_t, 3> position = lattice.positionOf(at);
        return flat(position[0], position[1], position[2]);
    };

    // Each cell's own spectra touch that cell only.
    const bool parallel = threads > 1 && cellCount > 1;
    cellSteps_.resize(static_cast<std::size_t>(std::max(threads, 1)));
    if (parallel) {
#pragma omp parallel num_threads(threads)
        {
            StepSpectra& scratch = cellSteps_[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (int64_t at = 0; at < cellCount; ++at)
                if (const Environment* cell = lattice.cellAt(static_cast<uint64_t>(at)))
                    recordCellSpectra(indexOf(static_cast<uint64_t>(at)), *cell, scratch);
        }
    } else {
        for (int64_t at = 0; at < cellCount; ++at)
            if (const Environment* cell = lattice.cellAt(static_cast<uint64_t>(at)))
                recordCellSpectra(indexOf(static_cast<uint64_t>(at)), *cell, cellSteps_.front());
    }

    // The lattice-wide sums take the organisms cell by cell, in cell order.
    // The steps they go into are made first, in that order; then each thread
    // adds, over the whole lattice, the genes that fall to it, so that every
    // list sums in the same order whatever the number of threads.
    latticeShares_.clear();
    LatticeShare share;
    for (int64_t at = 0; at < cellCount; ++at) {
        const Environment* cell = lattice.cellAt(static_cast<uint64_t>(at));
        if (cell == nullptr) continue;
        const std::size_t cellIndex = indexOf(static_cast<uint64_t>(at));
        for (const PolymorphPopulation* population : cell->getCommunity().getPopulations())
            if (makeLatticeStep(cellIndex, *population, share)) latticeShares_.push_back(share);
    }
    // Making a later step may have moved an earlier one: the shares find
    // their steps again, now that none is made any more.
    for (LatticeShare& held : latticeShares_) held.spectra = &globalSpectra_[held.entry].stepAt(held.step, 0);
    const auto addShares = [this](std::size_t first, std::size_t stride) {
        for (const LatticeShare& share : latticeShares_) {
            const GenotypeList& genotypes = share.population->getGenotypes();
            addGenotypes(genotypes, GeneLayout(genotypes), *share.spectra, first, stride);
        }
    };
    if (parallel && !latticeShares_.empty()) {
#pragma omp parallel num_threads(threads)
        addShares(static_cast<std::size_t>(omp_get_thread_num()), static_cast<std::size_t>(omp_get_num_threads()));
    } else {
        addShares(0, 1);
    }
}
