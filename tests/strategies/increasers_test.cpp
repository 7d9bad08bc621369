#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/model_parameters.h"
#include "strategies/increasers.h"
#include "strategies/model_bound_strategy.h"
#include "strategies/trophic_registry.h"

namespace {

// Strategies bound to parameters of the test's own, which a test may change.
class StrategySettings : public ::testing::Test {
protected:
    std::unique_ptr<Increaser> make(const std::string& name) const {
        TrophicRegistry registry;
        registerBuiltinIncreasers(registry);
        std::ostringstream err;
        auto increaser = createIncreaser(registry, name, err);
        EXPECT_TRUE(increaser) << name;
        if (increaser) bindToModel(*increaser, parameters);
        return increaser;
    }

    ModelParameters parameters;
};

// One genotype of a population of 1000 with two N genes (substrates 0 and 1,
// alleles 0.5 and 0.25) and one S gene (substrate 1, allele 0.5). The uptakes
// give x = 2 and 4 for the N genes and 1.5 for the S gene, so SN = 2 and
// SS = 0.75.
struct Genotype {
    double amount = 100;
    int nN = 2;
    int nS = 1;
    int nP = 0;
    std::vector<float> alleles{0.5f, 0.25f, 0.5f};
    std::vector<int> substrateOf{0, 1, 1};
    std::vector<double> nsUptake{2000, 4000};
    std::vector<double> ssUptake{500, 1500, 3000};
    float kDeath = 0x1p-20f;
    double populationSize = 1000;

    double grow(Increaser& increaser) const {
        return increaser.increase(amount, nN, nS, nP, alleles, substrateOf, nsUptake, ssUptake, kDeath,
                                  0.5f, populationSize);
    }
};

using IncreaserFormulas = StrategySettings;

TEST_F(IncreaserFormulas, StandardGenotypeUnderEveryName) {
    // a = 100, P = 1000, kDeath = 2^-20, so a*P*kDeath = 0.095367431640625.
    const double sqrt15 = std::sqrt(1.5);
    struct Case {
        const char* name;
        int nP;
        double expected;
    } cases[] = {
        // sqrt(SS*SN)*a + a - a*P*kDeath
        {"SYMBIOTIC", 0, sqrt15 * 100 + 100 - 0.095367431640625},
        {"PALOX", 0, sqrt15 * 100 + 100 - 0.095367431640625},
        // SN*a + a - SS*a - a*P*kDeath = 200 + 100 - 75 - 0.0954
        {"INHIBITORY", 0, 224.904632568359375},
        {"INH", 0, 224.904632568359375},
        // The only S gene is on substrate 1 = SIS_ACT: an inhibitor. G = 100,
        // R = 100 - 0.75*100 = 25, result 25 - 625*kDeath.
        {"SEMI_INHIBITORY", 0, 25 - 625 * 0x1p-20},
        {"SEMI_INH", 0, 25 - 625 * 0x1p-20},
        // F = 0.4/(2/4.5 + 1) * 0.8/(4/4.25 + 1) * (0.375^2 + 1)/((1.5/5.5)^2 + 1)
        {"LIEBIG", 0, 112.0209047577085},
        {"HILL_1_3", 0, 112.0209047577085},
        // Same F minus a penalty of about 6.2e-7 for three genes ...
        {"LIEBIG_P", 0, 112.02084236943581},
        {"LIEBIG_PENALTY", 0, 112.02084236943581},
        {"HILL_1_3_P", 0, 112.02084236943581},
        // ... and of 0.3 (30 organisms) at PENALTY_MAX_GENES = 30 genes.
        {"LIEBIG_P", 27, 82.02091548654455},
        // G = sqrt(1.5)*100 + 100; G - G*G*kDeath - Pen*a
        {"PALOX_P", 0, 222.42722273841613},
        {"PALOX_PENALTY", 0, 222.42722273841613},
        {"PALOX_P", 27, 192.42729585552487},
    };
    for (const Case& c : cases) {
        Genotype genotype;
        genotype.nP = c.nP;
        auto increaser = make(c.name);
        // Tolerance: the penalty is single precision, one float step of it
        // times a = 100 is about 3e-6.
        EXPECT_NEAR(genotype.grow(*increaser), c.expected, 1e-5) << c.name << " nP " << c.nP;
    }
}

TEST_F(IncreaserFormulas, GuardsAtTenOrganismsForEveryStrategy) {
    // No genes at all: the growth terms vanish and only a and the death term
    // remain (Liebig: F = 1, so 2a). Each row is set to land on exactly 10
    // or just below it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double amount;
        float kDeath;
        double populationSize;
        double expected;
    } cases[] = {
        {"SYMBIOTIC", 9.99, 0, 1, 0},           // too few organisms to grow
        {"SYMBIOTIC", nan, 0, 1, 0},
        {"SYMBIOTIC", 10, 0, 1, 10},            // exactly 10 is processed and kept
        {"SYMBIOTIC", 10, 1e-7f, 1000, 0},      // 10 - 0.001 dies out
        {"INHIBITORY", 9.99, 0, 1, 0},
        {"INHIBITORY", 10, 0, 1, 10},
        {"INHIBITORY", 10, 1e-7f, 1000, 0},
        {"SEMI_INHIBITORY", 9.99, 0, 1, 0},
        {"SEMI_INHIBITORY", 10, 0, 1, 10},
        {"SEMI_INHIBITORY", 10, 1e-5f, 1, 0},   // 10 - 100*1e-5
        {"LIEBIG", 9.99, 0, 1, 0},
        {"LIEBIG", nan, 0, 1, 0},
        {"LIEBIG", 10, 1, 1, 10},               // 2a - a*P*kDeath = 20 - 10
        {"LIEBIG", 10, 0.5f, 2.0002, 0},        // 20 - 10.001
        {"LIEBIG", 40, 0.25f, 1, 70},
        {"LIEBIG_P", 9.99, 0, 1, 0},
        {"LIEBIG_P", 10, 1, 1, 10},
        {"LIEBIG_P", 10, 0.5f, 2.0002, 0},
        {"PALOX_P", 9.99, 0, 1, 0},
        {"PALOX_P", 10, 0, 1, 10},
        {"PALOX_P", 10, 1e-5f, 1, 0},           // G - G*G*kDeath = 10 - 0.001
    };
    const std::vector<float> none;
    const std::vector<int> noSubstrates;
    const std::vector<double> uptake{1000};
    for (const Case& c : cases) {
        auto increaser = make(c.name);
        double result = increaser->increase(c.amount, 0, 0, 0, none, noSubstrates, uptake, uptake, c.kDeath,
                                            0, c.populationSize);
        EXPECT_DOUBLE_EQ(result, c.expected) << c.name << " amount " << c.amount << " kDeath " << c.kDeath;
    }
}

TEST_F(IncreaserFormulas, WhatIsWorkedOutOncePerGrowthGivesTheSameBitsAsEachIncrease) {
    // One population of three genes of four, three and two values, grown at
    // sizes that put its genotypes around the guard, under changed Liebig
    // constants, by each strategy that works part of its increase out in
    // advance; against every genotype's own increase, added to its alleles
    // in enumeration order. The others say they have no such part.
    parameters.liebig.k = 1.7;
    parameters.liebig.c = 0.3;
    Genotype genotype;
    genotype.nsUptake = {2345.6, 4321.1};
    genotype.ssUptake = {500, 1537.3, 3000};
    const std::vector<float> values{0.013f, 0.5f, 1.f, 3.75f, 0.2f, 0.7f, 2.5f, 0.05f, 1.5f};
    const std::vector<float> frequencies{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.25f, 0.25f, 0.7f, 0.3f};
    const std::vector<int> offsets{0, 4, 7, 9};
    const double sizes[] = {200, 1000, 123456.7, 4e11};
    for (const char* name : {"LIEBIG", "SYMBIOTIC"}) {
        auto increaser = make(name);
        auto* bound = dynamic_cast<ModelBoundStrategy*>(increaser.get());
        ASSERT_NE(bound, nullptr) << name;
        for (const double size : sizes) {
            genotype.populationSize = size;
            std::vector<double> expected(values.size(), 0.0);
            double expectedSum = 0;
            int grown = 0;
            for (int first = offsets[0]; first < offsets[1]; ++first)
                for (int second = offsets[1]; second < offsets[2]; ++second)
                    for (int third = offsets[2]; third < offsets[3]; ++third) {
                        genotype.alleles = {values[first], values[second], values[third]};
                        genotype.amount =
                            size * ((1.0 * frequencies[first] * frequencies[second]) * frequencies[third]);
                        const double each = genotype.grow(*increaser);
                        for (int slot : {first, second, third}) expected[slot] += each;
                        expectedSum += each;
                        grown += each != 0;
                    }

            std::vector<double> prepared(ModelBoundStrategy::preparedSize(3, values.size()));
            ASSERT_TRUE(bound->prepareGenes(genotype.nN, genotype.nS, genotype.substrateOf, genotype.nsUptake,
                                            genotype.ssUptake, size, values.data(), offsets.data(),
                                            prepared.data()))
                << name;
            std::vector<double> newSizes(values.size(), 0.0);
            std::vector<int> choice(3), slot(3);
            std::vector<double> accumulator(3), prefix(4);
            std::vector<GeneChainState> states(4);
            CombinationGrowth job;
            job.genes = 3;
            job.offsets = offsets.data();
            job.frequencies = frequencies.data();
            job.newSizes = newSizes.data();
            job.choice = choice.data();
            job.slot = slot.data();
            job.accumulator = accumulator.data();
            job.prefix = prefix.data();
            job.states = states.data();
            job.size = size;
            const double sum =
                bound->growCombinations(job, genotype.nN, genotype.nS, prepared.data(), genotype.kDeath, size);

            EXPECT_EQ(std::bit_cast<uint64_t>(sum), std::bit_cast<uint64_t>(expectedSum)) << name << " " << size;
            for (std::size_t a = 0; a < values.size(); ++a)
                EXPECT_EQ(std::bit_cast<uint64_t>(newSizes[a]), std::bit_cast<uint64_t>(expected[a]))
                    << name << " size " << size << " allele " << a;
            // Some genotypes grow and, at the smaller sizes, some do not.
            if (size == sizes[0]) {
                EXPECT_GT(grown, 0) << name;
                EXPECT_LT(grown, 24) << name;
            }
        }
    }
    for (const char* name : {"INHIBITORY", "SEMI_INHIBITORY", "LIEBIG_P", "PALOX_P"}) {
        auto increaser = make(name);
        std::vector<double> prepared(ModelBoundStrategy::preparedSize(3, values.size()));
        EXPECT_FALSE(dynamic_cast<ModelBoundStrategy&>(*increaser).prepareGenes(
            genotype.nN, genotype.nS, genotype.substrateOf, genotype.nsUptake, genotype.ssUptake,
            genotype.populationSize, values.data(), offsets.data(), prepared.data()))
            << name;
    }
}

TEST_F(IncreaserFormulas, SymbioticWithoutSpecificGenesOnlyLosesTheDead) {
    Genotype genotype;
    genotype.nS = 0;
    genotype.alleles.pop_back();
    genotype.substrateOf.pop_back();
    genotype.kDeath = 0x1p-17f;  // a*P*kDeath = 0.762939453125
    auto symbiotic = make("SYMBIOTIC");
    EXPECT_DOUBLE_EQ(genotype.grow(*symbiotic), 100 - 0.762939453125);
    genotype.kDeath = 0.001f;    // a*P*kDeath is about 100: nothing survives
    EXPECT_EQ(genotype.grow(*symbiotic), 0.0);
}

TEST_F(IncreaserFormulas, SemiInhibitoryActivatorsAreTheLeadingRunBelowTheLimit) {
    // One N gene with x = 1, w = 1 (SN = 1); S genes on substrates 0, 2, 1
    // in that order with x = 4, 1, 0.5 and w = 1, 0.25, 0.125.
    const std::vector<float> alleles{1.0f, 1.0f, 0.25f, 0.125f};
    const std::vector<int> substrateOf{0, 0, 2, 1};
    const std::vector<double> nsUptake{1000};
    const std::vector<double> ssUptake{4000, 500, 1000};
    struct Case {
        int activatorLimit;
        double expected;
    } cases[] = {
        // Nothing activates: SA = 0, SI = 4.3125, R < 0.
        {0, 0},
        // Gene on 0 activates (SA = 4, G = 300); the walk stops at substrate 2,
        // so the genes on 2 and 1 both inhibit (SI = 0.3125): 300 - 93.75.
        {1, 206.25},
        // Substrate 1 is below the limit but comes after 2: still an inhibitor.
        {2, 206.25},
        // All activate: SA = 4.3125, SI = 0.
        {3, std::sqrt(4.3125) * 100 + 100},
    };
    auto semi = make("SEMI_INH");
    for (const Case& c : cases) {
        parameters.semiInhibitory.activators = c.activatorLimit;
        double result = semi->increase(100, 1, 3, 0, alleles, substrateOf, nsUptake, ssUptake, 0, 0, 1000);
        EXPECT_DOUBLE_EQ(result, c.expected) << "SIS_ACT " << c.activatorLimit;
    }
}

TEST_F(IncreaserFormulas, LiebigConstantsMoveOnlyTheUnpenalisedStrategy) {
    parameters.liebig.k = 2.0;
    parameters.liebig.c = 0.5;
    Genotype genotype;
    EXPECT_NEAR(genotype.grow(*make("LIEBIG")), 148.67414037148063, 1e-9);
    EXPECT_NEAR(genotype.grow(*make("HILL_1_3")), 148.67414037148063, 1e-9);
    EXPECT_NEAR(genotype.grow(*make("LIEBIG_P")), 112.02084236943581, 1e-5);
}

TEST_F(IncreaserFormulas, PenaltyIsAHillCurveReachingItsMaximumAtTheGeneLimit) {
    struct Case {
        int nN, nS, nP;
        float expected;
    } cases[] = {
        {0, 0, 0, 0.0f},
        {2, 1, 0, 6.238827e-7f},
        {4, 4, 3, 0.14322051f},   // g = 11/30, close to the half point PENALTY_K
        {10, 10, 10, 0.3f},       // PENALTY_MAX_GENES genes: PENALTY_MAX_LEVEL
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(geneNumberPenalty(parameters.penalty, c.nN, c.nS, c.nP), c.expected, 1e-6f) << c.nN + c.nS + c.nP << " genes";
    }
    // The same gene count follows changed parameters.
    EXPECT_LT(geneNumberPenalty(parameters.penalty, 5, 5, 2), 0.3f);
    parameters.penalty.maxGenes = 12;
    parameters.penalty.maxLevel = 0.5f;
    EXPECT_NEAR(geneNumberPenalty(parameters.penalty, 5, 5, 2), 0.5f, 1e-6f);
}

} // namespace
