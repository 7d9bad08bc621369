/*
 * Checks the loss of genes in two forms. The scripted one parses a command value, takes a share of
 * one population in one cell, removes the listed genes and puts the organisms back as a new kind
 * or into a known one. The random one picks the genes by chance. A new kind is added to the cell
 * and to the registry, so both are inspected, along with the event text and the error stream.
 * Numbers in commands and messages start from 1, while gene, cell and population indices in the
 * code start from 0.
 */
#include "driver/commands/gene_loss_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/random_generator.h"
#include "core/script_stop.h"
#include "population/gene_loss.h"
#include "population/genetics_model.h"
#include "population/population_fixtures.h"
#include "support/capture_stderr.h"

namespace {

using fixtures::gene;
using Lists = PopulationGenome::GeneNumberLists;

// P1: N gene 1, S genes 1 and 2 (values {1, 3}, 3 dominant). P2: S gene 1.
class GeneLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(0, 1), gene(1, 1, {1, 3}, {0.4f, 0.6f})}));
        model_.declare(fixtures::genome({}, {gene(0, 1)}));
        model_.buildLattice({{1000, 400}, {1000, 400}});
    }
    std::optional<std::string> lose(const std::string& value) {
        // The value must parse, since the result is dereferenced at once. The returned text
        // describes the event; nullopt means nothing was done.
        return applyGeneLoss(*parseGeneLoss(value, 1), model_.declaredCommunity, model_.cell(0), {2, 4});
    }
    GeneticsModel model_;
};

TEST_F(GeneLossTest, AShareLosesTheListedGenes) {
    CaptureStderr err;
    EXPECT_EQ(lose("LOCATION:1; POP:1; SUB_NUM:2; COUNT:0.1"),
              "Cell: (1,1,1); Population with deleted genes (NS utilization - 0 genes, SS utilization - 1 genes, "
              "SS synthesis - 0 genes) was added.");
    EXPECT_EQ(err.text(), "Deleting gene: type = 1, num = 2\n");
    // 0.1 * 1000 = 100 organisms move to a new entry at the end of the list. Only S gene 0 remains
    // in them, hence the mask 0b1 below.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{900, 400, 100}));
    for (const PolymorphPopulation* made :
         {model_.cell(0).getPopulations()[2], model_.declaredCommunity.getPopulations()[2]}) {
        EXPECT_EQ(made->getGenome().getID().sMask, 0b1);
        EXPECT_EQ(made->getGenome().getID().nMask, 0b1);
    }
    EXPECT_EQ(model_.cell(1).getPopulationCount(), 2) << "other cells are not given the new kind";
}

TEST_F(GeneLossTest, TooSmallAShareOnlyShrinksThePopulation) {
    CaptureStderr err;
    EXPECT_EQ(lose("LOCATION:1; SUB_NUM:2; COUNT:0.005"),
              "Cell: (1,1,1); Population was not added (appended as a subpopulation)");
    // Without POP the first population is used. Its 0.005 * 1000 = 5 organisms are removed and not
    // put anywhere, so the cell's total falls. The event text is the same as for a merge, and only
    // the sizes tell the two apart.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{995, 400}));
    EXPECT_EQ(model_.declaredCommunity.getPopulationCount(), 2);
}

TEST_F(GeneLossTest, LosingNothingMergesBack) {
    CaptureStderr err;
    EXPECT_EQ(lose("LOCATION:1; POP:2; SUB_NUM:3; COUNT:0.5"),
              "Cell: (1,1,1); Population was not added (appended as a subpopulation)");
    EXPECT_EQ(err.text(), "Can't delete gene: type = 1, num = 3 (not in genome)\n");
    // The 200 organisms taken keep their identifier, since the gene was not there to lose, and so
    // return to the population they came from: 200 + 200 = 400.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{1000, 400}));
}

TEST_F(GeneLossTest, SharesOutsideZeroToOne) {
    {
        CaptureStderr err;
        EXPECT_TRUE(lose("LOCATION:1; POP:1; SUB_NUM:2; COUNT:2").has_value());
        EXPECT_EQ(err.text(), "Warning! GENE_LOSS: share (COUNT) 2 is greater than 1! The whole population was used\n"
                              "Deleting gene: type = 1, num = 2\n");
    }
    // The emptied source stays in the list with size 0, so the positions of the others do not
    // move.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{0, 400, 1000}));
    CaptureStderr err;
    EXPECT_EQ(lose("LOCATION:1; POP:2; SUB_NUM:1; COUNT:-0.5"), std::nullopt);
    EXPECT_EQ(err.text(), "Warning! GENE_LOSS: share (COUNT) -0.5 is not a share of a population (nothing done)\n");
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{0, 400, 1000}));
}

TEST_F(GeneLossTest, TheCommandFindsTheCellAndRecordsTheEvent) {
    struct Case {
        const char* value;
        std::string log;
    };
    const Case cases[] = {
        {"LOCATION:2; POP:2; SUB_NUM:1; COUNT:0.005", "Deleting gene: type = 1, num = 1\n"
                                                      "Iter 7:\tCell: (2,1,1); Population was not added "
                                                      "(appended as a subpopulation)\n"},
        {"LOCATION:2; POP:3; SUB_NUM:1; COUNT:0.5", "No population with such number: 3\n"},
        {"LOCATION:2; POP:0; SUB_NUM:1; COUNT:0.5", "No population with such number: 0\n"},
        {"LOCATION:3; SUB_NUM:1; COUNT:0.5",
         "Warning! No cell (3,1,1) in the lattice for the GENE_LOSS instruction (nothing done)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CaptureStderr err;
        runGeneLoss(c.value, model_.context());
        EXPECT_EQ(err.text(), c.log);
    }
    // Only the first case changed anything: 0.005 * 400 = 2 organisms are gone from P2 of the
    // second cell.
    EXPECT_EQ(model_.cell(1).getSizes(), (std::vector<double>{1000, 398}));
}

// Stochastic gene loss.

class RandomGeneLossTest : public ::testing::Test {
protected:
    void SetUp() override { RandomGenerator::useScriptSeed(31); }
    std::optional<std::string> lose(const GroupChances& chances) {
        CaptureStderr quiet; // the genome reports every deleted gene
        return loseGenesAtRandom({2, 0, 0}, cell_.getCommunity(), registry_, chances, {2, 4});
    }
    PolymorphPopulation& declare(const PopulationGenome& genome, double size) {
        // The kind goes into the registry first, and its entry there then serves as the model for
        // the cell, so both lists start equal. The reference returned is to the cell's population,
        // not the registry's.
        registry_.addNewPopulation(2, 4, genome, size, 0, 0, 0, 0, 1, 1, "SYMBIOTIC");
        cell_.getCommunity().addNewPopulation(genome, size, *registry_.getPopulations().back());
        return *cell_.getCommunity().getPopulations().back();
    }
    // Must stay ahead of the registry and the cell, which are constructed from it; members are
    // initialised in this order.
    ModelParameters parameters_;
    Community registry_{parameters_};
    Environment cell_{parameters_, GeneticsModel::substrates(), 1e-3f};
};

TEST_F(RandomGeneLossTest, ASingleGeneGroupLosesItsGene) {
    PolymorphPopulation& source = declare(fixtures::genome({gene(1, 0)}, {gene(3, 1)}), 2e6);
    EXPECT_EQ(lose({0, 1, 0}), "Cell: (3,1,1); SGL: Population with deleted genes (NS utilization - 0 genes, "
                               "SS utilization - 1 genes, SS synthesis - 0 genes) was added.");
    // One in a thousand of the population is taken: 2e6 / 1000 = 2000.
    EXPECT_EQ(cell_.getCommunity().getSizes(), (std::vector<double>{2e6 - 2000, 2000}));
    EXPECT_EQ(cell_.getCommunity().getPopulations()[1]->getGenome().getID().sMask, 0);
    EXPECT_EQ(registry_.getPopulationCount(), 2);
    EXPECT_EQ(source.getGenome().getID().sMask, 0b1000);
}

TEST_F(RandomGeneLossTest, NothingIsMadeWithoutGenesLeftOrOrganismsEnough) {
    EXPECT_EQ(lose({1, 1, 1}), std::nullopt) << "an empty cell";
    const std::string notAdded = "Cell: (3,1,1); SGL: Population was not added";
    declare(fixtures::genome({}, {gene(3, 1)}), 2e6);
    EXPECT_EQ(lose({1, 1, 1}), notAdded) << "every gene would go";
    EXPECT_EQ(lose({0, 0, 0}), notAdded) << "no group drawn";
    EXPECT_EQ(cell_.getCommunity().getSizes(), std::vector<double>{2e6});

    Community& cell = cell_.getCommunity();
    // A thousandth of 9999 is 9.999, just under the ten organisms needed.
    cell.getPopulations()[0]->setSize(9999);
    EXPECT_EQ(lose({1, 1, 1}), notAdded) << "fewer than ten organisms would lose genes";
    cell.getPopulations()[0]->setSize(0);
    cell.addPhagePopulation({GeneticSpectrumVector(0, 10, 4, "Virus 1")}, 1e9);
    for (int round = 0; round < 10; ++round) EXPECT_EQ(lose({1, 1, 1}), notAdded) << "a phage or an empty population";
    EXPECT_EQ(cell.getSizes(), (std::vector<double>{0, 1e9}));
    EXPECT_EQ(registry_.getPopulationCount(), 1);
}

TEST_F(RandomGeneLossTest, RunsOfSeveralGenesLeaveAtLeastOneGene) {
    parameters_.beta.ss = {0.5f, 0.2f};
    PolymorphPopulation& source = declare(fixtures::genome({gene(0, 0)}, {gene(0, 1), gene(1, 1), gene(2, 1)}), 1e9);
    int made = 0;
    for (int round = 0; round < 30; ++round) {
        const std::optional<std::string> event = lose({0, 1, 0});
        ASSERT_TRUE(event.has_value());
        ASSERT_EQ(event->rfind("Cell: (3,1,1); SGL: Population ", 0), 0u) << *event;
        // This part of the text appears only when a new kind was made; an event that adds no
        // population is worded differently.
        made += event->find("(NS utilization - 0 genes, SS utilization - ") != std::string::npos;
    }
    // Organisms only move between kinds; N genes are never lost here.
    double total = 0;
    for (PolymorphPopulation* population : cell_.getCommunity().getPopulations()) {
        total += population->getSize();
        // The N gene that each population keeps means that no genome here is empty, even if all
        // three S genes go.
        EXPECT_EQ(population->getGenome().getGenesCount(0), 1);
    }
    EXPECT_NEAR(total, 1e9, 1e-3);
    EXPECT_LT(source.getSize(), 1e9);
    EXPECT_GT(made, 0);
    // The source is the one entry not made by a loss. Losing the same genes again must merge into
    // the kind made before, or the counts would drift apart.
    EXPECT_EQ(made + 1, cell_.getCommunity().getPopulationCount());
    EXPECT_EQ(registry_.getPopulationCount(), cell_.getCommunity().getPopulationCount());
}

} // namespace
