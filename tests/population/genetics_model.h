#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "population/population_genome.h"
#include "population/registry_lookup.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/model_context.h"
#include "space/substrates_set.h"

// A model with a registry declared by the test and a one-dimensional lattice
// whose cells are copies of the registry, built the way the model's
// initialisation builds them; the active region is the whole lattice. Two
// nonspecific and four specific substrates, at iteration 7. Events are echoed
// as a run without a history echoes them.
struct GeneticsModel : EventSink {
    static SubstratesSet substrates() { return SubstratesSet(2, {1, 1}, 4, {1, 1, 1, 1}, 1e-3f); }

    // A registry entry declared with the first trophic strategy.
    PolymorphPopulation& declare(const PopulationGenome& genome, double size = 0) {
        declaredCommunity.addNewPopulation(2, 4, genome, size, 0.5, 0.25f, 0.5f, 1e7, 10, 10, "SYMBIOTIC");
        return *declaredCommunity.getPopulations().back();
    }

    // One cell per entry of `sizes`, each holding the registry's populations
    // with those sizes.
    void buildLattice(const std::vector<std::vector<double>>& sizes) {
        lattice = std::make_unique<Lattice3D>(sizes.size(), 1, 1, 1, parameters.modelType);
        for (uint64_t x = 0; x < sizes.size(); ++x) {
            auto community = std::make_unique<Community>(declaredCommunity, sizes[x]);
            lattice->setCell(x, 0, 0, std::make_unique<Environment>(std::move(community), substrates(), 1e-3f));
        }
        region.begin = {0, 0, 0};
        region.end = {sizes.size(), 1, 1};
    }

    ModelContext context() { return {declaredCommunity, lattice.get(), region, 1, {2, 4}, step, *this}; }
    void recordEvent(const std::string& text) override {
        std::cerr << "Iter " << step << ":\t" << text << std::endl;
    }

    Community& cell(uint64_t x) { return lattice->getCell(x, 0, 0)->getCommunity(); }
    PolymorphPopulation& population(uint64_t x, int index) { return *cell(x).getPopulations()[index]; }
    // Registry matching in a cell; -1 when there is no such cell.
    int findCellPopulation(const CellCoordinates& at, int registryIndex) {
        const Environment* found = lattice->getCell(at[0], at[1], at[2]);
        return found ? ::findCellPopulation(found->getCommunity(), declaredCommunity, registryIndex) : -1;
    }
    int findRegistryIndex(const CellCoordinates& at, int cellIndex) {
        const Environment* found = lattice->getCell(at[0], at[1], at[2]);
        return found ? ::findRegistryIndex(declaredCommunity, found->getCommunity(), cellIndex) : -1;
    }

    // Declared before the registry, which keeps a reference to them.
    ModelParameters parameters;
    Community declaredCommunity{parameters};
    std::unique_ptr<Lattice3D> lattice;
    ActiveRegion region;
    int step = 7;
};
