#include "space/environment.h"

#include "core/checkpoint_types.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "population/community.h"
#include "population/population_fixtures.h"
#include "support/allele_list.h"
#include "support/capture_stderr.h"

namespace {

using namespace fixtures;

// The demand volume of one organism, as populations compute it.
double demandOf(double organisms) { return float(double(PolymorphPopulation::DEMAND_PER_ORGANISM) * organisms); }

// Molecules of concentration c in volume v.
double molecules(float c, float v) { return double(v * c) * 6.02e23 * double(0.001f); }

TEST(Environment, DemandAddsUpPerSubstrateAndIgnoresEntriesBeyondTheCell) {
    Environment environment(defaults, SubstratesSet(2, {1, 2}, 1, {3}, 5), 0.25f);
    EXPECT_FLOAT_EQ(environment.substrates.volume, 0.25f);
    EXPECT_FLOAT_EQ(environment.getVolume(), 0.25f);
    using Floats = std::vector<float>;
    environment.addNSDemand(Floats{1, 2});
    environment.addNSDemand(Floats{0.5f, 0, 9});
    environment.addSSDemand(Floats{4});
    environment.addSSDemand({});
    EXPECT_EQ(listOf(environment.nsDemand()), (std::vector<float>{1.5f, 2}));
    EXPECT_EQ(listOf(environment.ssDemand()), (std::vector<float>{4}));
}

TEST(Environment, UptakeServesEveryPopulationFromTheSameConcentrationsScaledByTheFirstSubstrate) {
    // The volume that 1e9 organisms demand: populations summing to 1e9
    // organisms on the first nonspecific substrate fill the cell exactly.
    const float full = static_cast<float>(demandOf(1e9));
    struct Consumer {
        PopulationGenome genome;
        double size;
    };
    struct Case {
        const char* name;
        int nsCount;
        std::vector<Consumer> consumers;
        std::vector<double> shares; // of the molecules present, per consumer
    };
    const Case cases[] = {
        {"two halves fill the cell: no scaling, everything taken", 1,
         {{genome({gene(0, 0)}), 5e8}, {genome({gene(0, 0)}, {}, {}, {gene(0, 3)}), 5e8}}, {0.5, 0.5}},
        {"twice the cell: everybody scaled by one half", 1,
         {{genome({gene(0, 0)}), 1e9}, {genome({gene(0, 0)}, {gene(0, 1)}), 1e9}}, {0.5, 0.5}},
        {"a specific consumer does not count, but is scaled", 1,
         {{genome({gene(0, 0)}), 2e9}, {genome({}, {gene(0, 1)}), 1e9}}, {1, 0.5}},
        {"no nonspecific substrate: no scaling", 0,
         {{genome({}, {gene(0, 1)}), 5e8}, {genome({}, {gene(0, 1)}, {}, {gene(0, 3)}), 5e8}}, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment cell(defaults, SubstratesSet(c.nsCount, {2}, 1, {2}, full), full);
        PolymorphPopulation model(defaults, 1, 1, 100, genome({}), traits(1e30, 1e30));
        for (const Consumer& consumer : c.consumers) {
            cell.getCommunity().addNewPopulation(consumer.genome, consumer.size, model);
        }
        const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
        for (PolymorphPopulation* population : populations) population->registerDemand();
        cell.uptake();

        const double present = molecules(2, full);
        for (std::size_t k = 0; k < populations.size(); ++k) {
            const PolymorphPopulation& population = *populations[k];
            const bool specific = population.getGenome().getGenesCount(0) == 0;
            const double taken = specific ? populations[k]->getSSTaken()[0] : populations[k]->getNSTaken()[0];
            EXPECT_NEAR(taken, c.shares[k] * present, 1e-6 * present) << "population " << k;
        }
        if (c.nsCount == 1) {
            EXPECT_NEAR(cell.substrates.nsConcentration[0], 0, 1e-6);
        }
        EXPECT_EQ(listOf(cell.nsDemand()), std::vector<float>(c.nsCount, 0.0f));
        EXPECT_EQ(listOf(cell.ssDemand()), std::vector<float>{0});
    }
}

TEST(Environment, UptakeLimitedByCapacityRemovesOnlyWhatWasTaken) {
    Environment cell(defaults, SubstratesSet(1, {1}, 0, {}, 1e-3f), 1e-3f);
    PolymorphPopulation model(defaults, 1, 0, 100, genome({}), traits(1e6, 0));
    cell.getCommunity().addNewPopulation(genome({gene(0, 0)}), 1000, model);
    cell.getCommunity().getPopulations()[0]->registerDemand();
    cell.uptake();
    // 1000 organisms at a capacity of 1e6 each take 1e9 molecules, far fewer than the cell holds.
    EXPECT_DOUBLE_EQ(cell.getCommunity().getPopulations()[0]->getNSTaken()[0], 1e9);
    EXPECT_FLOAT_EQ(cell.substrates.nsConcentration[0], float(1 - 1e9 / molecules(1, 1e-3f)));
}

TEST(Environment, BuffersHoldConcentrationsOfTheKindTheyName) {
    Environment cell(defaults, SubstratesSet(2, {1, 1}, 1, {1}, 1), 1);
    CaptureStderr err;
    cell.setBuffer("N", 1, 0.5f);
    cell.setBuffer("n", 0, 1.0f); // only a capital N selects the nonspecific substrates
    cell.setBuffer("N", 2, 9);
    cell.setBuffer("S", 1, 9);
    cell.deleteBuffer(" N", 1); // a blank before the N: specific substrates
    EXPECT_EQ(err.text(), "Environment::setBuffer : non correct number of substrate: N2\n"
                          "Environment::setBuffer : non correct number of substrate: S1\n"
                          "Environment::deleteBuffer : non correct number of substrate: S1\n");
    cell.substrates.nsConcentration = {7, 7};
    cell.substrates.ssConcentration = {7};
    cell.applyBuffers();
    EXPECT_EQ(cell.substrates.nsConcentration, (std::vector<float>{7, 0.5f}));
    EXPECT_EQ(cell.substrates.ssConcentration, (std::vector<float>{1.0f}));

    cell.setBuffer("S", 0, 3); // replaces the held value
    cell.deleteBuffer("N", 0); // not buffered: nothing to say
    cell.substrates.nsConcentration = {7, 7};
    cell.substrates.ssConcentration = {7};
    cell.applyBuffers();
    EXPECT_EQ(cell.substrates.nsConcentration, (std::vector<float>{7, 0.5f}));
    EXPECT_EQ(cell.substrates.ssConcentration, (std::vector<float>{3}));

    cell.deleteBuffer("N", 1);
    cell.substrates.nsConcentration[1] = 7;
    cell.applyBuffers();
    EXPECT_FLOAT_EQ(cell.substrates.nsConcentration[1], 7);
}

TEST(Environment, CheckpointHoldsTheBuffersAsTwoMapsAndReadsThemBack) {
    // A cell saves its concentrations, its specific and nonspecific buffers
    // as two maps (empty ones for a cell without any) and its demand, then
    // its community.
    const auto cellNumber = [](const Environment*) { return int64_t(0); };
    const auto saved = [&](const Environment& cell) {
        std::ostringstream out;
        {
            cereal::BinaryOutputArchive archive(out);
            cell.save(archive, cellNumber);
        }
        return out.str();
    };
    const auto expected = [&](const Environment& cell, const std::map<int, float>& ss, const std::map<int, float>& ns) {
        std::ostringstream out;
        {
            cereal::BinaryOutputArchive archive(out);
            archive(cell.substrates.nsConcentration, cell.substrates.ssConcentration, ss, ns,
                    listOf(cell.ssDemand()), listOf(cell.nsDemand()));
            cell.getCommunity().save(archive, cellNumber);
        }
        return out.str();
    };
    Environment plain(defaults, SubstratesSet(2, {1, 2}, 1, {3}, 1), 1);
    EXPECT_EQ(saved(plain), expected(plain, {}, {}));
    Environment buffered(defaults, SubstratesSet(2, {1, 2}, 1, {3}, 1), 1);
    buffered.setBuffer("N", 1, 0.5f);
    buffered.setBuffer("S", 0, 4);
    const std::string text = saved(buffered);
    EXPECT_EQ(text, expected(buffered, {{0, 4.0f}}, {{1, 0.5f}}));

    Environment loaded(defaults, SubstratesSet(2, {9, 9}, 1, {9}, 1), 1);
    std::istringstream in(text);
    {
        cereal::BinaryInputArchive archive(in);
        loaded.load(archive, [](int64_t) { return nullptr; });
    }
    loaded.substrates.nsConcentration = {7, 7};
    loaded.substrates.ssConcentration = {7};
    loaded.applyBuffers();
    EXPECT_EQ(loaded.substrates.nsConcentration, (std::vector<float>{7, 0.5f}));
    EXPECT_EQ(loaded.substrates.ssConcentration, (std::vector<float>{4}));

    // A cell of other substrate counts cannot take these demand lists.
    Environment other(defaults, SubstratesSet(1, {9}, 1, {9}, 1), 1);
    std::istringstream again(text);
    cereal::BinaryInputArchive archive(again);
    EXPECT_THROW(other.load(archive, [](int64_t) { return nullptr; }), cereal::Exception);
}

} // namespace
