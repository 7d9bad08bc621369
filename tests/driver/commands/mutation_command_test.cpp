/*
 * Follows the mutation instruction from text to changed spectra. parseMutation reads the items
 * into a MutationRequest, using a region test to decide which locations count; runMutation then
 * applies the request to the population in the cell and to its template in the declared community,
 * and logs the result. The fixture builds a small model with two cells, so tests can also show
 * what must stay untouched.
 */
#include "driver/commands/mutation_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_stop.h"
#include "population/genetics_model.h"
#include "population/population_fixtures.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using fixtures::gene;
using Floats = std::vector<float>;

const char* const kNoLocation = "You should declare the cell coordinates in the mutation instruction!\n";

TEST(ParseMutation, ReadsTheItemsAfterTheLocation) {
    // Cells (1,1,1) and (2,1,1) form the active region.
    const RegionTest inRegion = [](const CellCoordinates& cell) { return cell[0] < 2 && cell[1] == 0 && cell[2] == 0; };
    struct Case {
        const char* value;
        bool read;
        MutationRequest expected;
        std::string message;
    };
    // The expected fields run in the order cell, population, type, gene number, from, to, share.
    // Unlike the cell, the gene number stays counted from 1 in the request. An empty value is
    // accepted with the defaults, because the default cell lies in the region, whereas POP before
    // LOCATION is refused for the same reason.
    const Case cases[] = {
        {"LOCATION:(2,1,1); POP:1; GENE_TYPE:S; SUB_NUM:2; FROM:1; TO:5; COUNT:0.25", true,
         {{1, 0, 0}, 1, 1, 2, 1, 5, 0.25}, ""},
        {"location:(1,1,1); population:2; gene_type: n", true, {{0, 0, 0}, 2, 0, 1, 0, 0, 0}, ""},
        {"LOCATION:(1,1,1); GENE_TYPE:P", true, {{0, 0, 0}, 0, 2, 1, 0, 0, 0}, ""},
        {"LOCATION:(1,1,1); GENE_TYPE:CH", true, {{0, 0, 0}, 0, 5, 1, 0, 0, 0}, ""},
        // Only N, P and CH are recognised; anything else is S.
        {"LOCATION:(1,1,1); GENE_TYPE:I", true, {{0, 0, 0}, 0, 1, 1, 0, 0, 0}, ""},
        // Items after a location outside the region are not read.
        {"LOCATION:(5,1,1); POP:1; TO:9; LOCATION:(1,1,1); TO:3", true, {{0, 0, 0}, 0, 0, 1, 0, 3, 0}, ""},
        {"LOCATION:(1,1,1); SUBNUM:2", true, {{0, 0, 0}, 0, 0, 1, 0, 0, 0},
         "Warning! Unknown item in the mutation instruction: SUBNUM (ignored)\n"},
        {"POP:1; LOCATION:(1,1,1)", false, {}, kNoLocation},
        {"", true, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CaptureStderr err;
        const std::optional<MutationRequest> request = parseMutation(c.value, 3, inRegion);
        EXPECT_EQ(err.text(), c.message);
        ASSERT_EQ(request.has_value(), c.read);
        if (!request) continue;
        EXPECT_EQ(request->cell, c.expected.cell);
        EXPECT_EQ(request->population, c.expected.population);
        EXPECT_EQ(request->type, c.expected.type);
        EXPECT_EQ(request->geneNumber, c.expected.geneNumber);
        EXPECT_EQ(request->fromValue, c.expected.fromValue);
        EXPECT_EQ(request->toValue, c.expected.toValue);
        EXPECT_EQ(request->share, c.expected.share);
    }
    EXPECT_THROW(parseMutation("LOCATION:(1,1,1); COUNT:a quarter", 3, inRegion), ScriptStop);
}

// Holds a model with two declared populations in each of two cells, rebuilt for each test so that
// mutations do not carry over.
class MutationCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(0, 1), gene(1, 1)}));
        model_.declare(fixtures::genome({gene(0, 0)}, {gene(2, 1)}));
        // Each inner list gives one cell's population sizes. The 5 is deliberate: that population
        // is later reported as zero-sized, while its neighbour of 50 is not.
        model_.buildLattice({{1000, 50}, {5, 50}});
    }
    // Takes the gene number counted from 0, so SUB_NUM:2 in a script is number 1 here.
    const GeneticSpectrumVector& sGene(PolymorphPopulation& population, int number) {
        return *population.getGenome().findGene(1, number);
    }
    GeneticsModel model_;
};

TEST_F(MutationCommandTest, MutatesTheCellPopulationAndTheRegistryTemplate) {
    CaptureStderr err;
    runMutation("LOCATION:1; POP:1; GENE_TYPE:S; SUB_NUM:2; TO:5; COUNT:0.25", model_.context());
    EXPECT_EQ(err.text(), "Iter 7:\tCell: (1,1,1); Mutation: gene 1 (type 1) from 0 to 5 position were transfered 25%\n");
    // The cell and the template must change alike, so both are held to the same values.
    for (PolymorphPopulation* population :
         {&model_.population(0, 0), model_.declaredCommunity.getPopulations()[0]}) {
        EXPECT_EQ(listOf(sGene(*population, 1).getValues()), (Floats{1, 5}));
        // The share is added beside the old frequency and the sum is brought back to 1: 1 / 1.25 =
        // 0.8 for the old value and 0.25 / 1.25 = 0.2 for the new one.
        EXPECT_EQ(listOf(sGene(*population, 1).getFrequencies()), (Floats{0.8f, 0.2f}));
        EXPECT_EQ(listOf(sGene(*population, 0).getValues()), Floats{1});
    }
    EXPECT_EQ(listOf(sGene(model_.population(1, 0), 1).getValues()), Floats{1}) << "other cells keep their spectra";
}

TEST_F(MutationCommandTest, RefusalsChangeNothing) {
    struct Case {
        const char* value;
        std::string log;
    };
    // Each row fails at a different point: the size of the population, the place of the location,
    // the population number, the cell lookup, the gene or the share. Leaving out POP gives number
    // 0, which no population has.
    const Case cases[] = {
        {"LOCATION:2; POP:1; SUB_NUM:1; TO:5; COUNT:0.5",
         "Iter 7:\tCell: (2,1,1); Warning! Mutation of zero-sized population occured! Nothing is done\n\n"},
        {"GENE_TYPE:S; LOCATION:1; POP:1; TO:5; COUNT:0.5", kNoLocation},
        {"LOCATION:1; POP:3; TO:5; COUNT:0.5", "No population with such number: 3\n"},
        {"LOCATION:1; TO:5; COUNT:0.5", "No population with such number: 0\n"},
        {"LOCATION:3; POP:1; TO:5; COUNT:0.5",
         "Warning! No cell (3,1,1) in the lattice for the mutation instruction (nothing done)\n"},
        // A gene the genome lacks is no mutation to record.
        {"LOCATION:1; POP:1; GENE_TYPE:S; SUB_NUM:4; TO:5; COUNT:0.5", "No such gene: type = 1, num = 4\n"},
        {"LOCATION:1; POP:1; GENE_TYPE:S; SUB_NUM:1; TO:5; COUNT:-0.5",
         "Warning! Mutation share (COUNT) -0.5 is not a share of a population (mutation not done)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CaptureStderr err;
        runMutation(c.value, model_.context());
        EXPECT_EQ(err.text(), c.log);
    }
    // All the cases ran on one model, so a single look at the end proves that none of them altered
    // a cell or the template.
    for (PolymorphPopulation* population :
         {&model_.population(0, 0), &model_.population(1, 0), model_.declaredCommunity.getPopulations()[0]})
        for (int number : {0, 1}) EXPECT_EQ(listOf(sGene(*population, number).getValues()), Floats{1});
}

TEST_F(MutationCommandTest, AKindTheCellLacksIsReported) {
    // The cell's second population turns into another kind.
    GenomeID other = model_.population(1, 1).getGenome().getID();
    // Changing a copy of the ID and setting it back makes the cell's second population differ from
    // the second declared one. A population still stands at that place, but number 2 no longer
    // leads to it.
    other.pMask = 1;
    model_.population(1, 1).getGenome().setID(other);
    CaptureStderr err;
    runMutation("LOCATION:2; POP:2; SUB_NUM:3; TO:5; COUNT:0.5", model_.context());
    EXPECT_EQ(err.text(), "Warning! Population 2 is not in cell (2,1,1) (mutation not done)\n");
}

} // namespace
