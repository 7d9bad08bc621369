/*
 * Checks the movement of genes from a donor population to part of an acceptor population, both as
 * scripted transfers and as random ones. A scripted value is parsed, then applied to one cell and
 * the registry; organisms leave the acceptor and either found a new population or merge into one
 * with the same genome. The command wraps this, echoes the event and gives the other cells an
 * empty copy of a new kind. The random variant draws the participants and genes itself and reports
 * its event as text. Throughout, cells and registry are expected to list their populations in the
 * same order.
 */
#include "driver/commands/horizontal_transfer_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/random_generator.h"
#include "core/script_stop.h"
#include "population/genetics_model.h"
#include "population/horizontal_transfer.h"
#include "population/phage_polymorph_population.h"
#include "population/population_fixtures.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using fixtures::gene;
using Floats = std::vector<float>;
using Lists = PopulationGenome::GeneNumberLists;

// Acceptor (P1): N gene 1, S gene 1. Donor (P2): N gene 1, S gene 3 with
// values {1, 2, 4} (4 dominant) and P gene 1 with values {6, 7} (6 dominant).
class TransferTest : public ::testing::Test {
protected:
    // Declaration order fixes the numbers used in scripts: the first entry is population 1. The
    // lattice must come after the declarations, because its cells copy the registry.
    void SetUp() override {
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(0, 1)}));
        // gene() counts from zero while scripts count from one, so gene(2, 1) is S gene 3 in a
        // transfer.
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(2, 1, {1, 2, 4}, {0.2f, 0.3f, 0.5f})},
                                            {gene(0, 2, {6, 7}, {0.6f, 0.4f})}));
        // The second cell has an acceptor but no donor organisms, and the third has neither.
        model_.buildLattice({{1000, 500}, {300, 0}, {0, 0}});
    }
    Community& registry() { return model_.declaredCommunity; }
    // Applies a transfer without the command, so other cells get no copies. An empty result means
    // the transfer was refused; a result with made unset means it ran but added no population. The
    // value must parse, as the parsed result is dereferenced unchecked.
    std::optional<TransferOutcome> transferInFirstCell(const std::string& value) {
        return applyTransfer(*parseTransfer(value, 1), registry(), &model_.cell(0), {2, 4});
    }
    GeneticsModel model_;
};

TEST_F(TransferTest, ASingleGeneCarriesTheChosenAlleleAndItsTransferName) {
    const std::optional<TransferOutcome> outcome =
        transferInFirstCell("LOCATION:1; ACCEPTOR:1; DONOR:2; GENE_TYPE:S; SUB_NUM:3; P_SIZE:100; ALLELE:GREATEST:1");
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->made);
    EXPECT_EQ(outcome->event, "Cell: (1,1,1); HGT: Population with transfered genes (NS utilization - 0 genes, "
                              "SS utilization - 1 genes, SS synthesis - 0 genes) was added.");
    Community& cell = model_.cell(0);
    ASSERT_EQ(cell.getPopulationCount(), 3);
    // The 100 new organisms are taken from the acceptor, 1000 - 100 = 900; the donor loses
    // nothing.
    EXPECT_EQ(cell.getSizes(), (std::vector<double>{900, 500, 100}));
    // The new kind must appear in both the cell and the registry, with the same genes.
    for (PolymorphPopulation* made : {cell.getPopulations()[2], registry().getPopulations()[2]}) {
        const GeneticSpectrumVector* transferred = made->getGenome().findGene(1, 2);
        ASSERT_NE(transferred, nullptr);
        EXPECT_EQ(listOf(transferred->getValues()), Floats{4});
        EXPECT_EQ(transferred->getName(), "Type 1, sub 3 (TRANSFERRED)");
        // Bits 0 and 2 stand for S genes 1 and 3: the acceptor's own gene plus the transferred
        // one.
        EXPECT_EQ(made->getGenome().getID().sMask, 0b101);
    }
    EXPECT_EQ(registry().getPopulations()[2]->getSize(), 100);
}

TEST_F(TransferTest, SeveralGenesCarryTheDonorsDominantValues) {
    const std::optional<TransferOutcome> outcome = transferInFirstCell(
        "LOCATION:1; ACCEPTOR:1; DONOR:2; GENE_TYPE:S; SUB_NUM:3; GENE_TYPE:P; SUB_NUM:1; P_SIZE:100");
    ASSERT_TRUE(outcome && outcome->made);
    EXPECT_NE(outcome->event.find("(NS utilization - 0 genes, SS utilization - 1 genes, SS synthesis - 1 genes)"),
              std::string::npos);
    const PopulationGenome& made = model_.population(0, 2).getGenome();
    // The donor's most frequent values are taken, 4 at 0.5 and 6 at 0.6. Genes moved this way get
    // a different name suffix from a gene moved with a chosen allele.
    EXPECT_EQ(listOf(made.findGene(1, 2)->getValues()), Floats{4});
    EXPECT_EQ(made.findGene(1, 2)->getName(), "Type 1, sub 3 mult_transf");
    EXPECT_EQ(listOf(made.findGene(2, 0)->getValues()), Floats{6});
    EXPECT_EQ(made.findGene(2, 0)->getName(), "PType 2, sub 1 mult_transf");
}

TEST_F(TransferTest, RepeatingATransferMergesIntoTheFirstNewPopulation) {
    const std::string value = "LOCATION:1; ACCEPTOR:1; DONOR:2; SUB_NUM:3; P_SIZE:100";
    ASSERT_TRUE(transferInFirstCell(value)->made);
    // The same transfer gives the same genome, so the 100 organisms join population 3: the
    // acceptor drops to 800 and population 3 grows to 200. The registry must not gain a second
    // entry.
    const std::optional<TransferOutcome> second = transferInFirstCell(value);
    EXPECT_FALSE(second->made);
    EXPECT_EQ(second->event, "Cell: (1,1,1); HGT: Population was not added (appended as a subpopulation)");
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{800, 500, 200}));
    EXPECT_EQ(registry().getPopulationCount(), 3);
}

TEST_F(TransferTest, SizesAreBoundedByTheAcceptor) {
    {
        CaptureStderr err;
        // The request for 5000 is cut to the acceptor's 1000, which empties it instead of driving
        // its size below zero.
        EXPECT_TRUE(transferInFirstCell("LOCATION:1; ACCEPTOR:1; DONOR:2; SUB_NUM:3; P_SIZE:5000")->made);
        EXPECT_EQ(err.text(), "Warning! HGT: new population size is greater than acceptor size! Acceptor size was used\n");
    }
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{0, 500, 1000}));

    // Fewer than ten organisms make nothing, yet leave the acceptor.
    const std::optional<TransferOutcome> few =
        transferInFirstCell("LOCATION:1; ACCEPTOR:2; DONOR:1; SUB_NUM:1; P_SIZE:5");
    EXPECT_FALSE(few->made);
    // The acceptor drops from 500 to 495 although no population receives the 5.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{0, 495, 1000}));
    EXPECT_EQ(registry().getPopulationCount(), 3);
}

TEST_F(TransferTest, RefusedTransfersChangeNothing) {
    struct Case {
        const char* value;
        std::string message;
    };
    // Populations count from one, so with two in the cell both 3 and 0 are out of range. A
    // negative size would otherwise add organisms to the acceptor.
    const Case cases[] = {
        {"LOCATION:1; ACCEPTOR:3; DONOR:2; SUB_NUM:3; P_SIZE:100",
         "Warning! HGT: no population 3 in cell (1,1,1) (nothing done)\n"},
        {"LOCATION:1; ACCEPTOR:1; DONOR:0; SUB_NUM:3; P_SIZE:100",
         "Warning! HGT: no population 0 in cell (1,1,1) (nothing done)\n"},
        {"LOCATION:1; ACCEPTOR:1; DONOR:2; SUB_NUM:3; P_SIZE:-100",
         "Warning! HGT: new population size -100 is not a size (nothing done)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CaptureStderr err;
        // Refusal is an empty result, distinct from an outcome that made nothing.
        EXPECT_EQ(transferInFirstCell(c.value), std::nullopt);
        EXPECT_EQ(err.text(), c.message);
    }
    // The checks come before any size is changed, so even the last case leaves the acceptor whole.
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{1000, 500}));
}

TEST_F(TransferTest, GenesTheDonorLacksOrTheAcceptorHasAreNotTransferred) {
    CaptureStderr err;
    // S gene 2 is nowhere; S gene 1 is the acceptor's own.
    std::optional<TransferOutcome> outcome =
        transferInFirstCell("LOCATION:1; ACCEPTOR:1; DONOR:2; SUB_NUM:2; P_SIZE:100");
    // With no gene left to move, the acceptor's genome is unchanged and there is no new kind to
    // add.
    EXPECT_FALSE(outcome->made);
    // Without GENE_TYPE the numbers refer to S genes. Of the three genes asked for, S gene 1
    // moves, S gene 2 is missing from the donor and N gene 1 is already in the acceptor. One
    // usable gene is enough to make the population.
    outcome = transferInFirstCell("LOCATION:1; ACCEPTOR:2; DONOR:1; SUB_NUM:1,2; GENE_TYPE:N; SUB_NUM:1; P_SIZE:100");
    EXPECT_TRUE(outcome->made);
    EXPECT_NE(outcome->event.find("(NS utilization - 0 genes, SS utilization - 1 genes, SS synthesis - 0 genes)"),
              std::string::npos);
    EXPECT_EQ(err.text(), "Warning! HGT: the donor has no gene: type = 1, num = 2 (not transferred)\n"
                          "Warning! HGT: the donor has no gene: type = 1, num = 2 (not transferred)\n"
                          "Already has such gene: type = 0, num = 1\n");
    // A missing gene must be skipped entirely; a placeholder left in the genome would show up as a
    // value that is not positive.
    for (const PolymorphPopulation* population : registry().getPopulations()) {
        for (int k = 0; k < population->getGenome().getGenesCount(1); ++k)
            EXPECT_GT(population->getGenome().getGene(1, k).getValues().front(), 0) << "no sentinel values";
    }
}

TEST_F(TransferTest, TheCommandGivesOtherCellsAnEmptyCopyOfTheNewKind) {
    CaptureStderr err;
    // Goes through the command, which needs the context to reach the registry, the lattice and the
    // event output.
    runTransfer("LOCATION:1; ACCEPTOR:1; DONOR:2; SUB_NUM:3; P_SIZE:100", model_.context());
    EXPECT_EQ(err.text(), "Iter 7:\tCell: (1,1,1); HGT: Population with transfered genes (NS utilization - 0 genes, "
                          "SS utilization - 1 genes, SS synthesis - 0 genes) was added.\n");
    const GenomeID made = registry().getPopulations()[2]->getGenome().getID();
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{900, 500, 100}));
    // The empty copies keep positions aligned: index 2 means the same kind in each cell and in the
    // registry.
    for (uint64_t x : {1, 2}) {
        SCOPED_TRACE(x);
        Community& cell = model_.cell(x);
        ASSERT_EQ(cell.getPopulationCount(), 3);
        EXPECT_EQ(cell.getSizes()[2], 0);
        EXPECT_EQ(cell.getPopulations()[2]->getGenome().getID(), made);
        // A copy must point to the cell it lives in, not to the one where the transfer happened.
        EXPECT_EQ(cell.getPopulations()[2]->getEnvironment(), model_.lattice->getCell(x, 0, 0));
        EXPECT_EQ(model_.findRegistryIndex({x, 0, 0}, 2), 2);
    }
    std::ostringstream codes;
    registry().printCodes(codes);
    EXPECT_NE(codes.str().find("P3:\t"), std::string::npos);

    // A transfer that makes nothing new copies nothing.
    runTransfer("LOCATION:2; ACCEPTOR:1; DONOR:2; SUB_NUM:3; P_SIZE:100", model_.context());
    // The donor has size 0 in this cell and still supplies its gene. The 100 organisms go from the
    // acceptor, 300 to 200, into the empty copy made earlier, so no cell needs another population.
    EXPECT_EQ(model_.cell(2).getPopulationCount(), 3);
    EXPECT_EQ(model_.cell(1).getSizes(), (std::vector<double>{200, 0, 100}));
}

TEST_F(TransferTest, OutsideTheRegionTheRegistryEntriesTransferAmongThemselves) {
    CaptureStderr err;
    // Cell 9 is beyond the three cells, so the registry's own entries act as acceptor and donor.
    runTransfer("LOCATION:9; ACCEPTOR:1; DONOR:2; GENE_TYPE:P; SUB_NUM:1; P_SIZE:100", model_.context());
    EXPECT_EQ(err.text(), "Iter 7:\tCell: (9,1,1); HGT: Population with transfered genes (NS utilization - 0 genes, "
                          "SS utilization - 0 genes, SS synthesis - 1 genes) was added.\n");
    // The registry acceptor has size 0, yet the requested 100 is neither cut to that size nor
    // subtracted from it.
    EXPECT_EQ(registry().getSizes(), (std::vector<double>{0, 0, 100}));
    for (uint64_t x : {0, 1, 2}) EXPECT_EQ(model_.cell(x).getSizes().back(), 0);
    EXPECT_EQ(model_.cell(0).getSizes(), (std::vector<double>{1000, 500, 0}));
}

// Stochastic transfer.

class RandomTransferTest : public ::testing::Test {
protected:
    // A fixed seed makes the random draws repeatable from run to run.
    void SetUp() override { RandomGenerator::useScriptSeed(77); }
    // The chances are for the N, S and P groups in that order; 0 excludes a group and 1 always
    // includes it. The coordinates count from zero, so events print this cell as (1,2,1).
    std::optional<std::string> transfer(const GroupChances& chances = {1, 1, 1}) {
        return transferAtRandom({0, 1, 0}, cell_.getCommunity(), registry_, chances, {2, 4});
    }
    // Adds the entry to the registry first, because the cell's population is built from it. The
    // returned reference is to the cell's population, whose size the tests watch.
    PolymorphPopulation& declare(const PopulationGenome& genome, double size) {
        registry_.addNewPopulation(2, 4, genome, size, 0, 0, 0, 0, 1, 1, "SYMBIOTIC");
        cell_.getCommunity().addNewPopulation(genome, size, *registry_.getPopulations().back());
        return *cell_.getCommunity().getPopulations().back();
    }
    Community registry_{fixtures::defaults};
    Environment cell_{fixtures::defaults, GeneticsModel::substrates(), 1e-3f};
};

TEST_F(RandomTransferTest, NothingToTransferMeansNoEvent) {
    EXPECT_EQ(transfer(), std::nullopt) << "an empty cell";
    declare(fixtures::genome({gene(0, 0)}, {gene(0, 1)}), 1e6);
    EXPECT_EQ(transfer({0, 0, 0}), std::nullopt) << "no group drawn";
    cell_.getCommunity().addPhagePopulation({GeneticSpectrumVector(0, 10, 4, "Virus 1")}, 1e6);
    // Either population can be drawn, so one round would not be enough to cover the phage.
    for (int round = 0; round < 20; ++round) {
        const std::optional<std::string> event = transfer({0, 0, 0});
        EXPECT_EQ(event, std::nullopt) << "a phage is drawn, or no group";
    }
}

TEST_F(RandomTransferTest, ASmallAcceptorGivesTooFewOrganisms) {
    // A thousandth of 9999 is 9.999, just under the ten organisms needed. Unlike a scripted
    // transfer, this one takes nothing from the acceptor.
    declare(fixtures::genome({gene(0, 0)}, {gene(0, 1)}), 9999);
    EXPECT_EQ(transfer(), "Cell: (1,2,1); SHGT: Low size (nothing appended)");
    EXPECT_EQ(cell_.getCommunity().getSizes(), std::vector<double>{9999});
}

TEST_F(RandomTransferTest, ASinglePopulationTransfersToItself) {
    // Every listed gene is the acceptor's own: the organisms merge back.
    PolymorphPopulation& only = declare(fixtures::genome({gene(0, 0), gene(1, 0)}, {gene(0, 1, {1, 3}, {0.5f, 0.5f})}), 1e6);
    CaptureStderr err;
    EXPECT_EQ(transfer(), "Cell: (1,2,1); SHGT: Population was not added (appended as a subpopulation)");
    EXPECT_EQ(cell_.getCommunity().getPopulationCount(), 1);
    // The thousand organisms taken are added back to the same population, so the size ends where
    // it began.
    EXPECT_DOUBLE_EQ(only.getSize(), 1e6);
    EXPECT_NE(err.text().find("Already has such gene"), std::string::npos);
}

TEST_F(RandomTransferTest, TheAcceptorGivesAThousandthToTheNewKind) {
    // Only the first population can gain an S gene: the second has every S
    // gene of the first already.
    PolymorphPopulation& acceptor = declare(fixtures::genome({gene(0, 0)}, {gene(0, 1)}), 5e6);
    declare(fixtures::genome({gene(1, 0)}, {gene(0, 1, {5}, {1}), gene(1, 1, {2, 3}, {0.5f, 0.5f})}), 1e9);
    bool madeOne = false;
    // The participants are drawn at random, and a draw that gives the acceptor nothing new merges
    // back, so rounds repeat until one makes a population.
    for (int round = 0; round < 40 && !madeOne; ++round) {
        // Read afresh each round, so the expected sizes do not depend on what earlier rounds did.
        const double before = acceptor.getSize();
        CaptureStderr quiet; // genes the acceptor has already
        const std::optional<std::string> event = transfer({0, 1, 0});
        ASSERT_TRUE(event.has_value());
        if (event->find("was added.") == std::string::npos) continue;
        EXPECT_EQ(*event, "Cell: (1,2,1); SHGT: Population with transfered genes (NS utilization - 0 genes, "
                          "SS utilization - 1 genes, SS synthesis - 0 genes) was added.");
        // From 5e6 organisms, 5000 leave for the new population and 4995000 stay.
        EXPECT_DOUBLE_EQ(acceptor.getSize(), before - 0.001 * before);
        PolymorphPopulation& made = *cell_.getCommunity().getPopulations().back();
        EXPECT_DOUBLE_EQ(made.getSize(), 0.001 * before);
        const std::vector<float> values = listOf(made.getGenome().findGene(1, 1)->getValues());
        // The donor's gene has two alleles, but only one drawn value is carried over.
        ASSERT_EQ(values.size(), 1u);
        EXPECT_TRUE(values[0] == 2 || values[0] == 3);
        EXPECT_EQ(registry_.getPopulations().back()->getGenome().getID(), made.getGenome().getID());
        madeOne = true;
    }
    // Without this check the test would pass even if no round had made a population.
    EXPECT_TRUE(madeOne);
}

} // namespace
