#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/orv_processor.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "population/population_genome.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

// A processor with a registry declared by the test and a one-dimensional
// lattice whose cells are copies of the registry, built the way the model's
// initialisation builds them. Two nonspecific and four specific substrates.
struct GeneticsProcessor : OrvProcessor3D {
    GeneticsProcessor() {
        dimension = 1;
        nsCount = 2;
        ssCount = 4;
        stepCounter = 7;
    }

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
        regionBegin = {0, 0, 0};
        regionEnd = {sizes.size(), 1, 1};
    }

    Community& cell(uint64_t x) { return lattice->getCell(x, 0, 0)->getCommunity(); }
    PolymorphPopulation& population(uint64_t x, int index) { return *cell(x).getPopulations()[index]; }
};
