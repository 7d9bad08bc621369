#include "population/growth_processor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "population/population_fixtures.h"
#include "space/environment.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using namespace fixtures;

// Two nonspecific and two specific substrates, which is why the uptake vectors seen by a strategy
// have two entries each.
Environment cell(const ModelParameters& parameters) {
    return Environment(parameters, SubstratesSet(2, {1, 1}, 2, {1, 1}, 1e-3f), 1e-3f);
}

// Leaves each amount as it is, so any change in size must come from the code around the strategy.
double identity(double amount, const Floats&) { return amount; }

TEST(GrowthProcessor, PopulationBelowMinimumSizeDoesNotChange) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 9.5, genome({gene(0, 0, {1, 2}, {0.5f, 0.5f})}), traits());
    // With this much substrate and a hundredfold strategy, growth would be obvious if the size
    // check let the population through.
    population.getNSTaken()[0] = 1e9;
    std::vector<IncreaseCall> calls;
    useStrategy(population, [](double amount, const Floats&) { return 100 * amount; }, &calls);
    growOnce(population, 0);
    EXPECT_DOUBLE_EQ(population.getSize(), 9.5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(listOf(population.getGenome().getGene(0, 0).getFrequencies()), (Floats{0.5f, 0.5f}));
}

TEST(GrowthProcessor, SelectionGivesEachAlleleItsShareOfTheNewSize) {
    Environment environment = cell(defaults);
    // The two traits scale the uptake: 20 taken becomes 20 / 4 = 5 and 40 taken becomes 40 / 8 = 5
    // in the recorded call.
    PopulationTraits t = traits(4, 8);
    PolymorphPopulation population(defaults, &environment, 100, genome({gene(0, 0, {1, 2}, {0.5f, 0.5f})}), t);
    population.getNSTaken()[0] = 20;
    population.getSSTaken()[1] = 40;
    std::vector<IncreaseCall> calls;
    // Both alleles start with 50. Allele 1 stays at 50 and allele 2 doubles to 100, so the total
    // is 150 and the shares are 1/3 and 2/3.
    useStrategy(population, [](double amount, const Floats& alleles) { return alleles[0] == 2 ? 2 * amount : amount; },
                &calls);
    GrowthContext growth;
    // Cleared first, so that the 4 expected below can only have been written by grow.
    growth.nsCapacity = 0;
    population.grow(0, 0, growth);

    EXPECT_DOUBLE_EQ(population.getSize(), 150);
    const std::vector<float> frequencies = listOf(population.getGenome().getGene(0, 0).getFrequencies());
    EXPECT_FLOAT_EQ(frequencies[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(frequencies[1], 2.0f / 3);
    EXPECT_DOUBLE_EQ(growth.nsCapacity, 4);

    ASSERT_EQ(calls.size(), 2u);
    const IncreaseCall& call = calls[1];
    EXPECT_DOUBLE_EQ(call.amount, 50);
    EXPECT_EQ(call.alleles, Floats{2});
    // The substrate is the gene's number within its group, here the first argument of gene().
    EXPECT_EQ(call.substrateOf, std::vector<int>{0});
    EXPECT_EQ(call.nsUptake, (std::vector<double>{5, 0}));
    EXPECT_EQ(call.ssUptake, (std::vector<double>{0, 5}));
    EXPECT_EQ(call.nN, 1);
    EXPECT_EQ(call.nS, 0);
    EXPECT_EQ(call.nP, 0);
    EXPECT_FLOAT_EQ(call.kDeath, t.deathCoefficient);
    EXPECT_FLOAT_EQ(call.kFlow, t.outflowCoefficient);
    // The second call still sees the size from before the step; the result of the first call must
    // not leak into it.
    EXPECT_DOUBLE_EQ(call.populationSize, 100);
}

TEST(GrowthProcessor, CombinationsAreEnumeratedLastGeneFastestNGenesBeforeSGenes) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults,
        &environment, 100, genome({gene(0, 0, {1, 2}, {0.25f, 0.75f})}, {gene(1, 1, {3, 4}, {0.5f, 0.5f})}), traits());
    std::vector<IncreaseCall> calls;
    useStrategy(population, identity, &calls);
    growOnce(population, 0);

    // The S allele changes fastest. Amounts are products of frequencies, such as 100 * 0.25 * 0.5
    // = 12.5 for {1, 3}.
    const std::vector<Floats> alleles{{1, 3}, {1, 4}, {2, 3}, {2, 4}};
    const std::vector<double> amounts{12.5, 12.5, 37.5, 37.5};
    ASSERT_EQ(calls.size(), 4u);
    for (std::size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(calls[k].alleles, alleles[k]);
        EXPECT_DOUBLE_EQ(calls[k].amount, amounts[k]);
        EXPECT_EQ(calls[k].substrateOf, (std::vector<int>{0, 1}));
        EXPECT_EQ(calls[k].nN, 1);
        EXPECT_EQ(calls[k].nS, 1);
    }
}

TEST(GrowthProcessor, EachAlleleCollectsTheGrowthOfEveryCombinationCarryingIt) {
    Environment environment = cell(defaults);
    // Three genes of 2, 3 and 2 alleles; every value is unique to its gene.
    const std::vector<Floats> values{{1, 2}, {10, 20, 30}, {100, 200}};
    const std::vector<Floats> frequencies{{0.4f, 0.6f}, {0.2f, 0.3f, 0.5f}, {0.9f, 0.1f}};
    PolymorphPopulation population(defaults, &environment, 1000,
                                   genome({gene(0, 0, values[0], frequencies[0]), gene(1, 0, values[1], frequencies[1])},
                                          {gene(0, 1, values[2], frequencies[2])}),
                                   traits());
    std::vector<IncreaseCall> calls;
    std::vector<double> results;
    // The factor depends on all three alleles, so a result credited to the wrong allele changes
    // the sums. For {1, 30, 200} it is (1 + 3 + 2) / 4 = 1.5, which turns 20 into 30.
    useStrategy(population,
                [&results](double amount, const Floats& alleles) {
                    results.push_back(amount * (alleles[0] + alleles[1] / 10 + alleles[2] / 100) / 4);
                    return results.back();
                },
                &calls);
    growOnce(population, 0);

    // 2 * 3 * 2 combinations. Call 5 is 0 * 6 + 2 * 2 + 1, that is the first, third and second
    // allele of the three genes.
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[5].alleles, (Floats{1, 30, 200}));
    // The frequencies are stored as floats, so 0.4 and 0.1 are not exact and the product needs a
    // tolerance.
    EXPECT_NEAR(calls[5].amount, 1000 * 0.4 * 0.5 * 0.1, 1e-4);
    EXPECT_EQ(calls[11].alleles, (Floats{2, 30, 200}));

    // Reference: each allele's new size is the sum, in call order, of the
    // results of the calls that carried it.
    double total = 0;
    std::vector<std::vector<double>> grown(3);
    for (std::size_t g = 0; g < 3; ++g) grown[g].assign(values[g].size(), 0.0);
    for (std::size_t c = 0; c < calls.size(); ++c) {
        total += results[c];
        for (std::size_t g = 0; g < 3; ++g) {
            for (std::size_t a = 0; a < values[g].size(); ++a) {
                if (calls[c].alleles[g] == values[g][a]) grown[g][a] += results[c];
            }
        }
    }
    // Exact comparison on purpose: floating-point sums depend on the order of addition, so the
    // reference adds in call order. Changing the order of summation in the processor can break
    // this without any visible change in behaviour.
    EXPECT_EQ(population.getSize(), total);
    // getGene takes the group first and the position second, the reverse of gene(), so (0, 1) is
    // the second N gene.
    const GeneticSpectrumVector* genes[] = {&population.getGenome().getGene(0, 0), &population.getGenome().getGene(0, 1),
                                            &population.getGenome().getGene(1, 0)};
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t a = 0; a < values[g].size(); ++a) {
            EXPECT_EQ(genes[g]->getFrequencies()[a], static_cast<float>(grown[g][a] / total)) << g << "," << a;
        }
    }
}

TEST(GrowthProcessor, TotalBelowMinimumSetsSizeButKeepsFrequencies) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 100, genome({gene(0, 0, {1, 2}, {0.5f, 0.5f})}), traits());
    // The results are 1 and 3. The size becomes 4, but the shares 0.25 and 0.75 are not written
    // because the total is under the minimum.
    useStrategy(population, [](double, const Floats& alleles) { return alleles[0] == 2 ? 3.0 : 1.0; });
    growOnce(population, 0);
    EXPECT_DOUBLE_EQ(population.getSize(), 4);
    EXPECT_EQ(listOf(population.getGenome().getGene(0, 0).getFrequencies()), (Floats{0.5f, 0.5f}));
}

TEST(GrowthProcessor, PopulationWithOnlyProductionGenesGrowsAsOneGenotype) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 100, genome({}, {}, {gene(1, 2, {1, 2}, {0.5f, 0.5f})}), traits());
    std::vector<IncreaseCall> calls;
    // Production genes add no alleles to the combinations, so there is one call with the whole 100
    // and an empty allele list. The genes are still counted in nP.
    useStrategy(population, [](double amount, const Floats&) { return amount + 5; }, &calls);
    growOnce(population, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(calls[0].amount, 100);
    EXPECT_TRUE(calls[0].alleles.empty());
    EXPECT_TRUE(calls[0].substrateOf.empty());
    EXPECT_EQ(calls[0].nP, 1);
    EXPECT_DOUBLE_EQ(population.getSize(), 105);
}

TEST(GrowthProcessor, MonomorphModelGrowsEveryGenotype) {
    const ModelParameters parameters = modelType(1);
    Environment environment = cell(parameters);
    PolymorphPopulation population(parameters,
        &environment, 100,
        genome({gene(1, 0, {1, 2}, {0.5f, 0.5f})}, {gene(0, 1, {3}, {1})}, {gene(1, 2, {7}, {1})}), traits());
    // Only the N gene has two alleles, so the population splits into two genotypes of 50.
    ASSERT_EQ(population.getGenotypes().size(), 2u);
    std::vector<IncreaseCall> calls;
    useStrategy(population, [](double amount, const Floats& alleles) { return alleles[0] * amount; }, &calls);
    growOnce(population, 0);

    ASSERT_EQ(calls.size(), 2u);
    // The P allele 7 is not passed on; the strategy gets N and S alleles only, with the substrates
    // 1 and 0 of their genes.
    EXPECT_EQ(calls[1].alleles, (Floats{2, 3}));
    EXPECT_EQ(calls[1].substrateOf, (std::vector<int>{1, 0}));
    // Each genotype keeps its own result, 1 * 50 and 2 * 50, and the population size is their sum.
    EXPECT_DOUBLE_EQ(population.getGenotypes()[0].size, 50);
    EXPECT_DOUBLE_EQ(population.getGenotypes()[1].size, 100);
    EXPECT_DOUBLE_EQ(population.getSize(), 150);
}

TEST(GrowthProcessor, UnsupportedModelTypeLeavesNoGenotypesSoThePopulationDies) {
    const ModelParameters parameters = modelType(3);
    Environment environment = cell(parameters);
    PolymorphPopulation population(parameters, &environment, 100, genome({gene(0, 0)}), traits());
    // The identity strategy would keep the size at 100, so the zero comes from there being no
    // genotypes to sum.
    useStrategy(population, identity);
    growOnce(population, 0);
    EXPECT_DOUBLE_EQ(population.getSize(), 0);
}

// Runs a test in a scratch working directory.
class ScratchDirectory {
public:
    // Remembers the old directory before entering the new one; previous_ is declared first and is
    // therefore initialised first.
    ScratchDirectory()
        : previous_(std::filesystem::current_path()),
          path_(std::filesystem::temp_directory_path() /
                ("growth_model_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    // Leaves the directory before deleting it, since some platforms refuse to remove the current
    // directory.
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

TEST(GrowthProcessor, MonomorphScheduleIsLoadedAtStepOneAndFiresEveryStep) {
    const ModelParameters parameters = modelType(1);
    // Must outlive the growth steps, because the schedule is opened by relative name during step
    // 1.
    ScratchDirectory scratch;
    {
        // The 3 in the name matches the index set on the population below. The enclosing block
        // closes the stream, so the rows are on disk before they are read.
        std::ofstream file("mutations3.txt");
        // The first line holds column names and yields no event. A step of -1 means every step,
        // and a value of -1 asks for a random value.
        file << "step genotype group position value low width high probability share\n"
             << "-1 0 0 0 2 0 0.25 10 1 0.5\n"
             << "1 0 0 0 -1 0 0.25 10 1 0.5\n";
    }
    Environment environment = cell(parameters);
    PolymorphPopulation population(parameters, &environment, 100, genome({gene(0, 0, {1}, {1})}), traits());
    population.setIndex(3);
    useStrategy(population, identity);

    growOnce(population, 0, 1);
    const GrowthProcessor& processor = *population.getGrowthProcessor();
    ASSERT_EQ(processor.getMutationSchedule().size(), 2u);
    EXPECT_FLOAT_EQ(processor.getMutationSchedule()[1].value, -1); // random choices are not kept
    // Step 1: half of the genotype mutates to 2, then half of what is left to
    // a drawn value between 0.25 and 1.75 other than 1.
    const GenotypeList& genotypes = population.getGenotypes();
    ASSERT_EQ(genotypes.size(), 3u);
    EXPECT_DOUBLE_EQ(genotypes[0].size, 25);
    EXPECT_DOUBLE_EQ(genotypes[1].size, 50);
    EXPECT_FLOAT_EQ(genotypes[1].alleles[0][0], 2);
    EXPECT_DOUBLE_EQ(genotypes[2].size, 25);
    EXPECT_NE(genotypes[2].alleles[0][0], 1);
    EXPECT_GE(genotypes[2].alleles[0][0], 0.25f);
    EXPECT_LE(genotypes[2].alleles[0][0], 1.75f);
    EXPECT_DOUBLE_EQ(population.getSize(), 100);

    // Half of the remaining 25 mutates to 2 again. It joins the genotype that already has that
    // allele, 50 + 12.5 = 62.5, instead of forming a fourth.
    growOnce(population, 0, 2); // only the every-step event fires
    EXPECT_EQ(genotypes.size(), 3u);
    EXPECT_DOUBLE_EQ(genotypes[0].size, 12.5);
    EXPECT_DOUBLE_EQ(genotypes[1].size, 62.5);
}

TEST(GrowthProcessor, UnknownStrategyIsReported) {
    // Capturing has to start before the processor is built, because the constructor writes the
    // message.
    CaptureStderr err;
    GrowthProcessor processor(defaults, "NOT_A_STRATEGY");
    EXPECT_FALSE(processor.hasStrategy());
    EXPECT_EQ(err.text(), "No such increaser: NOT_A_STRATEGY\tno Processor has been created\n");
}

} // namespace
