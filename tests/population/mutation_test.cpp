#include "population/mutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "core/random_generator.h"
#include "population/community.h"
#include "population/population_fixtures.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using fixtures::gene;
using Floats = std::vector<float>;

PolymorphPopulation& declare(Community& community, const PopulationGenome& genome, double size) {
    community.addNewPopulation(2, 4, genome, size, 0, 0, 0, 0, 1, 1, "SYMBIOTIC");
    return *community.getPopulations().back();
}

TEST(ReportMutation, MutatesTheGeneAndDescribesIt) {
    Community community{fixtures::defaults};
    PolymorphPopulation& population = declare(community, fixtures::genome({gene(0, 0)}, {gene(1, 1)}), 1000);
    EXPECT_EQ(reportMutation(population, 1, 1, 0, 5, 0.25f),
              "Mutation: gene 1 (type 1) from 0 to 5 position were transfered 25%");
    const GeneticSpectrumVector& mutated = *population.getGenome().findGene(1, 1);
    EXPECT_EQ(listOf(mutated.getValues()), (Floats{1, 5}));
    EXPECT_EQ(listOf(mutated.getFrequencies()), (Floats{0.8f, 0.2f}));

    // Within the tolerance of an existing value only its frequency rises.
    EXPECT_TRUE(reportMutation(population, 0, 0, 1, 1.005f, 1.0f).has_value());
    EXPECT_EQ(listOf(population.getGenome().findGene(0, 0)->getValues()), Floats{1});

    CaptureStderr err;
    EXPECT_EQ(reportMutation(population, 1, 3, 0, 5, 0.25f), std::nullopt);
    EXPECT_EQ(err.text(), "No such gene: type = 1, num = 4\n");
}

TEST(MutantShare, IsTenTimesTheDensityOverTheSizeWithinItsBounds) {
    struct Case {
        double size;
        float share;
    };
    const Case cases[] = {{1e7, 0.1f}, {100, 1.0f}, {1e6, 1.0f}, {2e6, 0.5f}, {1e13, 1e-6f}, {0, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mutantShare(1e5, c.size), c.share) << c.size;
}

class RandomMutationTest : public ::testing::Test {
protected:
    ModelParameters parameters_;
    Community cell_{parameters_};
};

TEST_F(RandomMutationTest, MutatesOneGeneOfAPopulationWithItsShare) {
    parameters_.mutationDensity = 1e5;
    // One gene per group, each with the single value 1 and bounds [2, 3], so
    // that the new value is always a new allele.
    auto bounded = [](int number, int type) {
        GeneticSpectrumVector g = gene(number, type);
        g.setMinValue(2);
        g.setMaxValue(3);
        return g;
    };
    PolymorphPopulation& population =
        declare(cell_, fixtures::genome({bounded(0, 0)}, {bounded(1, 1)}, {bounded(2, 2)}), 1e7);
    RandomGenerator::useScriptSeed(21);
    std::vector<bool> groupSeen(3);
    for (int round = 0; round < 30; ++round) {
        const std::optional<std::string> event = mutateAtRandom(cell_);
        ASSERT_TRUE(event.has_value());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(*event, match,
                                     std::regex("Mutation: gene ([0-2]) \\(type \\1\\) from ([0-9.]+) to ([0-9.]+) "
                                                "position were transfered 10%")))
            << *event;
        const int group = std::stoi(match[1]);
        groupSeen[group] = true;
        const float to = std::stof(match[3]);
        EXPECT_TRUE(to >= 2 && to <= 3) << to;
        const GeneticSpectrumVector& mutated = *population.getGenome().findGene(group, group);
        // The printed value is rounded; a value within the tolerance of an
        // earlier mutant joins that one.
        EXPECT_TRUE(std::any_of(mutated.getValues().begin(), mutated.getValues().end(),
                                [to](float value) { return std::abs(value - to) <= 0.011f; }));
    }
    EXPECT_EQ(groupSeen, std::vector<bool>(3, true));
}

TEST_F(RandomMutationTest, NothingToMutateMeansNoEvent) {
    EXPECT_EQ(mutateAtRandom(cell_), std::nullopt) << "an empty cell";

    // Organisms with immunity genes only: every drawn group is empty.
    declare(cell_, fixtures::genome({}, {}, {}, {gene(0, 3)}), 1e6);
    // Too few organisms to mutate.
    PolymorphPopulation& few = declare(cell_, fixtures::genome({gene(0, 0)}, {gene(0, 1)}, {gene(0, 2)}), 9);
    RandomGenerator::useScriptSeed(2);
    for (int round = 0; round < 20; ++round) EXPECT_EQ(mutateAtRandom(cell_), std::nullopt);
    for (int group = 0; group < 3; ++group) EXPECT_EQ(listOf(few.getGenome().getGene(group, 0).getValues()), Floats{1});
}

} // namespace
