/*
 * Tests random gene loss, mutation and transfer on a small model of two cells, and the lookup that
 * translates population indices between a cell and the registry. Every test gets a fresh model and
 * the same script seed. The event tests act on a cell position and check the text captured from
 * stderr; the gene loss test also checks sizes and population counts. Since a draw may change
 * nothing, the loss and mutation tests repeat their event up to 20 times.
 */
#include "population/stochastic_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random_generator.h"
#include "population/genetics_model.h"
#include "population/population_fixtures.h"
#include "population/registry_lookup.h"
#include "support/capture_stderr.h"

namespace {

using fixtures::gene;

// Two cells; population 1 has N gene 1 and S gene 4, population 2 S gene 1.
class StochasticEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(3, 1)}));
        model_.declare(fixtures::genome({}, {gene(0, 1)}));
        // One row per cell, one size per declared population: only population 1 in the first cell
        // has organisms.
        model_.buildLattice({{2e6, 0}, {0, 0}});
        RandomGenerator::useScriptSeed(5);
    }
    GeneticsModel model_;
};

TEST_F(StochasticEventsTest, GeneLossUsesTheGivenChancesAndIsRecorded) {
    const GroupChances chances{0, 1, 0};
    // The first population loses its S gene when it is drawn; the second is
    // empty and loses nothing.
    const std::string added = "Iter 7:\tCell: (1,1,1); SGL: Population with deleted genes (NS utilization - 0 genes, "
                              "SS utilization - 1 genes, SS synthesis - 0 genes) was added.\n";
    const std::string notAdded = "Iter 7:\tCell: (1,1,1); SGL: Population was not added\n";
    std::string log;
    // Stops at the first success, because a second loss would change the sizes and counts checked
    // below.
    for (int round = 0; round < 20 && log != added; ++round) {
        CaptureStderr err;
        loseGenesAtRandom({0, 0, 0}, model_.context(), chances);
        log = err.text();
        const std::size_t end = log.rfind("Iter 7:");
        ASSERT_NE(end, std::string::npos) << log;
        log = log.substr(end);
        ASSERT_TRUE(log == added || log == notAdded) << log;
    }
    EXPECT_EQ(log, added);
    // The new population takes a thousandth of its source, 2000 of 2e6, and is appended to the
    // cell.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{2e6 - 2000, 0, 2000}));
    EXPECT_EQ(model_.declaredCommunity.getPopulationCount(), 3);
    EXPECT_EQ(model_.cell(1).getPopulationCount(), 2);
}

TEST_F(StochasticEventsTest, CellsTheLatticeLacksAreSkipped) {
    CaptureStderr err;
    mutateAtRandom({5, 0, 0}, model_.context());
    transferAtRandom({5, 0, 0}, model_.context(), {1, 1, 1});
    loseGenesAtRandom({5, 0, 0}, model_.context(), {1, 1, 1});
    EXPECT_EQ(err.text(), "");
}

TEST_F(StochasticEventsTest, RandomMutationIsRecordedWithoutACellPrefix) {
    for (int round = 0; round < 20; ++round) {
        CaptureStderr err;
        mutateAtRandom({0, 0, 0}, model_.context());
        if (!err.text().empty()) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test.
            EXPECT_EQ(err.text().rfind("Iter 7:\tMutation: gene ", 0), 0u) << err.text();
            return;
        }
    }
    ADD_FAILURE() << "no mutation in 20 rounds";
}

TEST_F(StochasticEventsTest, CellsAndTheRegistryAreMatchedByIdentifier) {
    // A kind that appeared in the second cell first sits at another index
    // there than in the registry.
    Community& second = model_.cell(1);
    const PopulationGenome lost = fixtures::genome({gene(0, 0)}, {});
    second.addNewPopulation(lost, 100, *second.getPopulations()[0]);
    // Registered before the lost kind, this one pushes it to registry index 3, while in the second
    // cell it sits at index 2.
    model_.declaredCommunity.addNewTemplate(2, 4, fixtures::genome({}, {gene(2, 1)}), 50,
                                                *model_.declaredCommunity.getPopulations()[0]);
    model_.declaredCommunity.addNewTemplate(2, 4, lost, 100, *second.getPopulations()[0]);

    struct Case {
        uint64_t cell;
        int registryIndex, cellIndex;
    };
    // registry: P1, P2, S3-kind, lost kind; cell 2: P1, P2, lost kind.
    const Case cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, -1}, {1, 3, 2}, {1, 4, -1}, {1, -1, -1}, {7, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " " << c.registryIndex);
        EXPECT_EQ(model_.findCellPopulation({c.cell, 0, 0}, c.registryIndex), c.cellIndex);
    }
    // The reverse lookup: index 2 in the second cell leads back to 3, and index 3 is past that
    // cell's last population.
    EXPECT_EQ(model_.findRegistryIndex({1, 0, 0}, 2), 3);
    EXPECT_EQ(model_.findRegistryIndex({1, 0, 0}, 3), -1);
    EXPECT_EQ(model_.findRegistryIndex({0, 0, 0}, 1), 1);
}

} // namespace
