/*
 * Declares POPULATION and PHAGE blocks through OrvProcessor3D::declareLines and inspects the
 * populations that reach declaredCommunity, along with the names and distributions kept in
 * declarations. A block needs a complete substrate set, so nearly every script here is put behind
 * the same five substrate lines by withSubstrates. A block can be dropped with a message while the
 * script goes on, or a bad value can throw ScriptStop.
 */
#include "driver/orv_processor.h"

#include "core/script_stop.h"
#include "population/phage_polymorph_population.h"
#include "population/polymorph_population.h"
#include "support/capture_stderr.h"

#include <gtest/gtest.h>
#include "support/allele_list.h"

namespace {

// Two nonspecific substrates and one specific one. The number of entries matters as well: these
// lines take the indices 0 to 4, so the first line of a test's own script has index 5 in messages.
const std::vector<std::string> kSubstrates{"NONSPECIFIC = 2", "SPECIFIC = 1", "SUBSTRATES_NS = 1, 1",
                                           "SUBSTRATES_SS = 1", "VOLUME = 1"};

std::vector<std::string> withSubstrates(std::vector<std::string> lines) {
    lines.insert(lines.begin(), kSubstrates.begin(), kSubstrates.end());
    return lines;
}

TEST(PopulationBlock, DefaultsOfABlockWithOnlyItsSize) {
    OrvProcessor3D processor;
    processor.declareLines(withSubstrates({"POPULATION = 1", "SIZE = 500", "end pop"}));
    ASSERT_EQ(processor.declaredCommunity.getPopulationCount(), 1);
    const PolymorphPopulation& population = *processor.declaredCommunity.getPopulations()[0];
    // The casts only allow calls to getters that are not declared const.
    EXPECT_EQ(const_cast<PolymorphPopulation&>(population).getSize(), 500);
    EXPECT_EQ(population.getOutflowCoefficient(), 1.0f);
    EXPECT_EQ(population.getDeathCoefficient(), 0.0f);
    EXPECT_EQ(population.getMotility(), 0.0);
    EXPECT_EQ(population.getNSCapacity(), 5e7);
    EXPECT_EQ(population.getSSCapacity(), 5e5);
    EXPECT_EQ(const_cast<PolymorphPopulation&>(population).getProductionRate(), 1e7);
    EXPECT_EQ(population.getGeneCount(), 0);
    EXPECT_EQ(population.getTrophicStrategyName(), "SYMBIOTIC"); // no INCREASER key
    EXPECT_EQ(processor.declarations.populationNames, (std::vector<std::string>{"P1"}));
    EXPECT_EQ(processor.declarations.populationDistributions, (std::vector<std::string>{"HOMOGENEOUS"}));
}

TEST(PopulationBlock, GenesNamesCoefficientsAndDistribution) {
    OrvProcessor3D processor;
    CaptureStderr err;
    processor.declareLines(withSubstrates({
        "K_DEATH = 0.01", // before DIMENSION: the lattice is still 1 x 1 x 1
        "DIMENSION = 2D: 10x10",
        "POPULATION = 1",
        "POP_NAME = wild type ",
        "K_DEATH = 0.01",
        "MOTILITY = 1.5",
        "INCREASER = liebig",
        "GENE_N = 2; allele_values: 0.5, 0.1, 0.3; allele_concentrations: 0.2, 0.3, 0.5",
        "GENE_P = 1; allele_values: 2; allele_concentrations: 1",
        "distribution (1,1)=5",
        "(2,1)=7",
        "end phage is no terminator here",
        "End Pop of the first population",
    }));
    ASSERT_EQ(processor.declaredCommunity.getPopulationCount(), 1);
    PolymorphPopulation& population = *processor.declaredCommunity.getPopulations()[0];
    // The 0.01 inside the block comes out as 1.0, which matches 0.01 times the 100 cells of the 10
    // x 10 lattice declared before it.
    EXPECT_FLOAT_EQ(population.getDeathCoefficient(), 1.0f);
    // A motility above 1 is reported on the error stream but kept as given.
    EXPECT_EQ(population.getMotility(), 1.5f);
    EXPECT_EQ(population.getTrophicStrategyName(), "LIEBIG");
    const GeneticSpectrumVector& gene = population.getGenome().getGene(0, 0);
    // The script counts substrates from 1 and the gene from 0, so GENE_N = 2 has number 1.
    EXPECT_EQ(gene.getNumber(), 1);
    EXPECT_EQ(gene.getName(), "N1"); // substrates declared by lists are named from N0
    EXPECT_EQ(listOf(gene.getValues()), (std::vector<float>{0.1f, 0.3f, 0.5f}));
    EXPECT_EQ(population.getGenome().getGenesCount(2), 1);
    EXPECT_EQ(processor.declarations.populationNames, (std::vector<std::string>{"wild type"}));
    // The coordinate lines are joined by ";". Both are still collected because the block ends only
    // at End Pop, which is matched in any case and may have text after it.
    EXPECT_EQ(processor.declarations.populationDistributions, (std::vector<std::string>{"user_defined: (1,1)=5;(2,1)=7"}));
    EXPECT_EQ(err.text(), "MOTILITY should lie in [0.0, 1.0]\n");
}

TEST(PopulationBlock, HeadersAreNumberedAndNeedTheSubstrates) {
    OrvProcessor3D processor;
    CaptureStderr err;
    // Without a substrate set the block is reported and leaves no population behind.
    processor.declareLines({"POPULATION = 1", "SIZE = 100", "end pop"});
    EXPECT_EQ(processor.declaredCommunity.getPopulationCount(), 0);
    // The first population must be number 1, so a header with 2 is refused. The reported line is
    // an index from 0 within this declareLines call: the header follows the five substrate lines.
    processor.declareLines(withSubstrates({"POPULATION = 2", "SIZE = 100", "end pop"}));
    EXPECT_EQ(processor.declaredCommunity.getPopulationCount(), 0);
    EXPECT_EQ(err.text(), "Can't initialize population while Substrates Set is undefined.\n"
                          "Wrong number of a population at line: 5\n");
}

TEST(PhageBlock, UndersizedPhageIsNotAddedAndKeepsItsNumber) {
    OrvProcessor3D processor;
    processor.declareLines(withSubstrates({
        "POPULATION = 1", "end pop",
        "PHAGE = 2", "SIZE = 5", "GENE_V = 3; allele_values: 2, 1; allele_concentrations: 1, 1", "end phage",
        "PH = 2", "SIZE = 50", "GENE_V = 3; allele_values: 2, 1; allele_concentrations: 1, 1", "END POP",
    }));
    // The community counts the population and the phage of size 50. The phage of size 5 was left
    // out, so the next header could use number 2 again.
    ASSERT_EQ(processor.declaredCommunity.getPopulationCount(), 2);
    // Phages are listed among all populations, here at index 1, and also in a list of their own,
    // where the same phage has index 0.
    EXPECT_EQ(processor.declaredCommunity.getPopulations()[1]->getKind(), 2);
    EXPECT_EQ(processor.declaredCommunity.getPhagePopulations()[0]->getSize(), 50);
    // The undersized block's entries stay (and shift later items).
    EXPECT_EQ(processor.declarations.populationNames, (std::vector<std::string>{"P1", "P2(PHAGE)", "P2(PHAGE)"}));
    EXPECT_EQ(processor.declarations.populationDistributions.size(), 3u);
}

TEST(PopulationBlock, ScriptMistakesStopTheRun) {
    // The lines cover gene numbers outside their range, lists of unequal length, distributions in
    // a bad form or with infinite or negative amounts, sizes that are negative, too large or not
    // numbers, and names with a slash or a tab or equal to "..". The nan rows matter because every
    // ordered comparison with NaN is false, so a test for values below or above a bound would not
    // catch them.
    const char* mistakes[] = {
        "GENE_N = 3; allele_values: 1; allele_concentrations: 1",  // only two nonspecific substrates
        "GENE_S = 0; allele_values: 1; allele_concentrations: 1",
        "GENE_I = 32; allele_values: 1; allele_concentrations: 1",
        "GENE_CH = 2; allele_values: 1, 2; allele_concentrations: 1",
        "DISTRIBUTION = (1,1,1)=5",
        "DISTRIBUTION = GRAD: (inf, 0, 0)",
        "SIZE = lots",
        "SIZE = -1e8",
        "SIZE = 1e31",
        "SIZE = nan",
        "(1,1,1)=-5",
        "(1,1,1)=2; (2,1,1)=inf",
        "K_DEATH = -1",
        "MOTILITY = nan",
        "POP_NAME = ../../victim",
        "POP_NAME = ..",
        "POP_NAME = a\tb",
    };
    for (const char* line : mistakes) {
        SCOPED_TRACE(line);
        // A new processor for each line, so that no state from one mistake can cause the next
        // throw.
        OrvProcessor3D processor;
        EXPECT_THROW(processor.declareLines(withSubstrates({"POPULATION = 1", line, "end pop"})), ScriptStop);
    }
}

} // namespace
