#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "population/population_fixtures.h"
#include "population/population_genome.h"
#include "population/population_traits.h"
#include "space/cell_recorder.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace lattice_fixtures {

using fixtures::defaults;
using fixtures::modelType;

// Counts what the post-step hands to the history.
class CountingRecorder : public CellRecorder {
public:
    // Cells may be recorded from several threads at once.
    void recordCell(uint64_t, uint64_t, uint64_t, const Environment&) override {
        std::atomic_ref<int>(cells).fetch_add(1, std::memory_order_relaxed);
    }
    void recordSpectra(uint64_t, uint64_t, uint64_t, const Environment&) override { ++spectra; }
    void recordLatticeSpectra(const Lattice3D& lattice, int) override {
        for (uint64_t at = 0; at < lattice.cellCount(); ++at)
            if (lattice.cellAt(at) != nullptr) ++spectra;
    }
    int cells = 0;
    int spectra = 0;
};

inline PopulationTraits movingTraits(float kFlow, double motility, const std::string& trophic = "SYMBIOTIC") {
    PopulationTraits traits;
    traits.motility = motility;
    traits.outflowCoefficient = kFlow;
    traits.trophicStrategyName = trophic;
    traits.nsCapacity = 10;
    traits.ssCapacity = 10;
    return traits;
}

// A genome with N gene 0 (allele 1) and the extra S and CH genes given.
inline PopulationGenome simpleGenome(PopulationGenome::GeneList s = {}, PopulationGenome::GeneList ch = {},
                                     std::vector<float> nValues = {1}, std::vector<float> nFrequencies = {1}) {
    return PopulationGenome(0, 0, {GeneticSpectrumVector(0, std::move(nValues), std::move(nFrequencies), 0, "n")}, s,
                            {}, {}, ch);
}

// A lattice of the parameters' model type whose every cell has the given
// substrate counts (all 1 unless set later), volume 1 and an empty community
// reading the parameters.
inline std::unique_ptr<Lattice3D> makeLattice(const ModelParameters& parameters, uint64_t nx, uint64_t ny, uint64_t nz,
                                              int dimension, int nsCount = 1, int ssCount = 1) {
    auto lattice = std::make_unique<Lattice3D>(nx, ny, nz, dimension, parameters.modelType);
    for (uint64_t x = 0; x < nx; ++x)
        for (uint64_t y = 0; y < ny; ++y)
            for (uint64_t z = 0; z < nz; ++z) {
                SubstratesSet substrates(nsCount, std::vector<float>(nsCount, 1.0f), ssCount,
                                         std::vector<float>(ssCount, 1.0f), 1.0f);
                lattice->setCell(x, y, z, std::make_unique<Environment>(parameters, substrates, 1.0f));
            }
    return lattice;
}

// Puts a population of the given genome and traits into one cell.
inline PolymorphPopulation& addPopulation(Lattice3D& lattice, uint64_t x, uint64_t y, uint64_t z,
                                          const PopulationGenome& genome, const PopulationTraits& traits, double size) {
    Environment& cell = *lattice.getCell(x, y, z);
    PolymorphPopulation model(cell.getCommunity().getParameters(), cell.getSubstrates().nsCount, cell.getSubstrates().ssCount, 0, genome, traits);
    cell.getCommunity().addNewPopulation(genome, size, model);
    return *cell.getCommunity().getPopulations().back();
}

// Size of the population of the genome's kind in a cell, 0 when absent.
inline double sizeIn(const Lattice3D& lattice, uint64_t x, uint64_t y, uint64_t z, const PopulationGenome& genome) {
    for (PolymorphPopulation* population : lattice.getCell(x, y, z)->getCommunity().getPopulations()) {
        if (population->getGenome().getID() == genome.getID()) return population->getSize();
    }
    return 0;
}

inline void step(Lattice3D& lattice, const LatticeStepParameters& parameters) {
    CountingRecorder recorder;
    lattice.latticeStep(parameters);
    lattice.postStep(recorder);
}

} // namespace lattice_fixtures
