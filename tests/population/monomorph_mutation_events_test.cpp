#include "population/monomorph_mutation_events.h"

#include <gtest/gtest.h>

#include "population/population_fixtures.h"
#include "support/capture_stderr.h"

namespace {

using fixtures::Floats;

Genotype genotype(double size, Floats n) {
    Genotype g;
    g.size = size;
    g.alleles[0] = std::move(n);
    return g;
}

MutationEvent event(int64_t index, int32_t group, int32_t position, float value, double share) {
    MutationEvent e;
    e.step = 1;
    e.genotype = index;
    e.group = group;
    e.position = position;
    e.value = value;
    e.lowerBound = 0;
    e.stepWidth = 0.25f;
    e.upperBound = 10;
    e.probability = 1;
    e.share = share;
    return e;
}

TEST(MonomorphMutationEvents, CandidatesStepTowardsTheBoundWhichIsAlwaysLast) {
    struct Case {
        const char* name;
        float value;
        int direction;
        float low, high, width;
        Floats candidates;
    };
    const Case cases[] = {
        {"upwards, capped at twice the value", 1, 1, 0, 10, 0.25f, {0.25f, 0.5f, 0.75f, 1}},
        {"upwards, capped by the upper bound", 1, 1, 0, 1.6f, 0.25f, {0.25f, 0.5f, 0.6f}},
        {"downwards to a lower bound", 1, -1, 0.3f, 10, 0.25f, {0.25f, 0.5f, 0.7f}},
        {"downwards, a negative bound means 0", 2, -1, -5, 10, 0.5f, {0.25f, 0.5f, 0.75f, 1}},
        {"no step width", 1, 1, 0, 10, 0, {1}},
        {"step lost in the value's precision", 1e8f, 1, 0, 3e8f, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Floats candidates = valueCandidates(c.value, c.direction, c.low, c.high, c.width);
        ASSERT_EQ(candidates.size(), c.candidates.size());
        for (std::size_t k = 0; k < candidates.size(); ++k) EXPECT_FLOAT_EQ(candidates[k], c.candidates[k]);
    }
}

TEST(MonomorphMutationEvents, WeightsFavourSmallChangesAndSumToOne) {
    const std::vector<double> weights = candidateWeights({0.25f, 0.5f, 0.75f, 1});
    const double raw[] = {30 * 0.25 * 0.31640625, 30 * 0.5 * 0.0625, 30 * 0.75 * 0.00390625, 0};
    const double sum = raw[0] + raw[1] + raw[2];
    ASSERT_EQ(weights.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(weights[k], raw[k] / sum);
    EXPECT_TRUE(candidateWeights({1}).empty()); // nothing to choose from
}

TEST(MonomorphMutationEvents, GivenValueMovesTheShareToANewGenotype) {
    GenotypeList list{genotype(100, {1, 2})};
    MutationEvent e = event(0, 0, 1, 7, 0.5);
    applyScheduledEvent(e, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[0].size, 50);
    EXPECT_EQ(list[0].alleles[0], (Floats{1, 2}));
    EXPECT_DOUBLE_EQ(list[1].size, 50);
    EXPECT_EQ(list[1].alleles[0], (Floats{1, 7}));
    EXPECT_FLOAT_EQ(e.value, 7);
}

TEST(MonomorphMutationEvents, MutantMergesIntoAGenotypeWithinTolerance) {
    struct Case {
        const char* name;
        float value;
        double first, second;
    };
    const Case cases[] = {
        {"into another genotype", 3, 50, 60},
        {"back into its own genotype", 2, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenotypeList list{genotype(100, {1, 2}), genotype(10, {1, 3.0005f})};
        applyRandomEvent(event(0, 0, 1, c.value, 0.5), list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_DOUBLE_EQ(list[0].size, c.first);
        EXPECT_DOUBLE_EQ(list[1].size, c.second);
    }
}

TEST(MonomorphMutationEvents, RandomChoicesAreWrittenOnlyByTheScheduledForm) {
    for (int round = 0; round < 20; ++round) {
        GenotypeList list{genotype(0, {1, 2}), genotype(100, {1, 2})};
        list[1].alleles[1] = {4};
        MutationEvent e = event(-1, -1, -1, -1, -1);
        applyScheduledEvent(e, list);
        EXPECT_EQ(e.genotype, 1); // the empty genotype is never chosen
        ASSERT_GE(e.group, 0);
        ASSERT_LT(e.group, 5);
        EXPECT_DOUBLE_EQ(list[0].size, 0);
        double total = 0;
        for (const Genotype& g : list) total += g.size;
        EXPECT_NEAR(total, 100, 1e-9);
        if (e.group <= 1) {
            EXPECT_GE(e.position, 0); // drawn inside the chosen group
            EXPECT_LT(e.position, static_cast<int>(list[1].alleles[e.group].size()));
            EXPECT_GE(e.share, 0.001);
            EXPECT_LE(e.share, 1.0);
            if (list.size() == 3) { // the mutant is new unless the drawn value equals the old one
                EXPECT_DOUBLE_EQ(list[2].size, static_cast<float>(100 * e.share));
            }
        } else {
            EXPECT_EQ(e.position, -1); // a group without genes: no effect
            EXPECT_EQ(list.size(), 2u);
        }

        const MutationEvent untouched = event(-1, 0, -1, -1, -1);
        GenotypeList other{genotype(100, {1, 2})};
        applyRandomEvent(untouched, other);
        EXPECT_EQ(untouched.genotype, -1);
    }
}

TEST(MonomorphMutationEvents, EventsThatCannotApplyChangeNothing) {
    struct Case {
        const char* name;
        GenotypeList list;
        MutationEvent event;
        bool reported;
    };
    const Case cases[] = {
        {"every genotype empty", {genotype(0, {1}), genotype(0, {2})}, event(-1, 0, 0, 5, 0.5), false},
        {"no genotypes", {}, event(-1, 0, 0, 5, 0.5), false},
        {"genotype index beyond the list", {genotype(100, {1})}, event(3, 0, 0, 5, 0.5), true},
        {"position beyond the group", {genotype(100, {1})}, event(0, 0, 1, 5, 0.5), true},
        {"drawn position in a group without genes", {genotype(100, {1})}, event(0, 2, -1, 5, 0.5), false},
        {"share above 1", {genotype(100, {1})}, event(0, 0, 0, 5, 1.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenotypeList list = c.list;
        MutationEvent e = c.event;
        CaptureStderr err;
        applyScheduledEvent(e, list);
        ASSERT_EQ(list.size(), c.list.size());
        for (std::size_t k = 0; k < list.size(); ++k) EXPECT_DOUBLE_EQ(list[k].size, c.list[k].size);
        EXPECT_EQ(!err.text().empty(), c.reported) << err.text();
    }
}

} // namespace
