/*
 * Checks three kinds of random draw: a value from a bounded interval, a one-in-n chance and a
 * contiguous run of genes. They take their numbers from one shared RandomGenerator, so each test
 * sets the seed before it draws. Cases whose result is certain must leave the generator untouched,
 * which is tested by comparing its next number with the one that follows an empty call from the
 * same seed. The other cases are repeated thousands of times and checked by bounds, means or
 * counts.
 */
#include "population/beta_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/random_generator.h"
#include "population/gene_segment_draw.h"
#include "population/population_fixtures.h"
#include "support/capture_stderr.h"

namespace {

using fixtures::gene;

// The next value of the generator, to tell whether a call drew anything.
int nextDrawAfter(uint64_t seed, const std::function<void()>& call) {
    // Seeding restarts the shared sequence, so a call that consumes no number leaves the same next
    // draw as an empty call.
    RandomGenerator::useScriptSeed(seed);
    call();
    return RandomGenerator::draw();
}

TEST(DrawBeta, DegenerateShapesGiveTheirValueWithoutDrawing) {
    struct Case {
        float mean, dispersion, low, high, expected;
    };
    const Case cases[] = {
        {1, 0.5f, 1, 1, 1},       // one-point interval
        {3, 0, 1, 5, 3},          // no dispersion
        {3, -0.2f, 1, 5, 3},      // a negative dispersion counts as none
        {1, 0.4f, 1, 6, 1},       // mean on the lower bound (the N defaults)
        {6, 0.4f, 1, 6, 6},       // mean on the upper bound
        {9, 0.4f, 1, 6, 6},       // mean beyond the interval
        {0.5f, 0.4f, 1, 6, 1},    // mean below it
        {1, 0.1f, 1, 0, 1},       // bounds in the wrong order
    };
    const int untouched = nextDrawAfter(11, [] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mean << " " << c.dispersion << " [" << c.low << "," << c.high << "]");
        // NAN equals nothing, itself included, so the comparison below fails if the call leaves
        // the value unset.
        float value = NAN;
        EXPECT_EQ(nextDrawAfter(11, [&] { value = drawBeta(c.mean, c.dispersion, c.low, c.high); }), untouched);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(DrawBeta, DrawsStayInsideTheIntervalAroundTheMean) {
    struct Case {
        float mean, dispersion, low, high;
    };
    // The last two have shapes well below 1, where both powers of a trial
    // can underflow to zero.
    const Case cases[] = {{2.5f, 0.2f, 1, 4}, {2, 0.2f, 1, 5}, {1.5f, 0.1f, 1, 2}, {1.5f, 0.8f, 1, 2}, {5.5f, 2.0f, 1, 10}};
    RandomGenerator::useScriptSeed(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mean << " " << c.dispersion);
        const int draws = 200000;
        double sum = 0;
        for (int i = 0; i < draws; ++i) {
            const float value = drawBeta(c.mean, c.dispersion, c.low, c.high);
            ASSERT_TRUE(value >= c.low && value <= c.high) << value;
            sum += value;
        }
        // The allowed error is 2% of the interval's width, for example 0.18 on [1, 10].
        EXPECT_NEAR(sum / draws, c.mean, 0.02 * (c.high - c.low));
    }
}

TEST(DrawsOneIn, ChanceIsOneOverTheTruncatedPeriod) {
    const int untouched = nextDrawAfter(3, [] {});
    for (float never : {0.0f, -0.5f}) {
        bool drawn = true;
        EXPECT_EQ(nextDrawAfter(3, [&] { drawn = drawsOneIn(never); }), untouched);
        EXPECT_FALSE(drawn);
    }
    RandomGenerator::useScriptSeed(3);
    int always = 0;
    int third = 0;
    for (int i = 0; i < 30000; ++i) {
        // The period 1 / 1.0 = 1 hits each time. For 2.5 the period 0.4 truncates to 0, and this
        // too must count as certain.
        always += drawsOneIn(1.0f) && drawsOneIn(2.5f);
        third += drawsOneIn(0.3f); // period trunc(3.33) = 3
    }
    EXPECT_EQ(always, 30000);
    // The standard deviation of this count is about 82, so 400 leaves nearly five of them.
    EXPECT_NEAR(third, 10000, 400);
}

TEST(DrawGeneRun, TakesAContiguousRunOfTheGroup) {
    const PopulationGenome genome = fixtures::genome({gene(4, 0)}, {gene(1, 1), gene(3, 1), gene(0, 1), gene(2, 1)});
    const int untouched = nextDrawAfter(9, [] {});

    std::vector<int> run;
    EXPECT_EQ(nextDrawAfter(9, [&] { run = drawGeneRun(genome, 2, 0, {0.5f, 0.2f}); }), untouched);
    EXPECT_TRUE(run.empty()) << "a group without genes";
    EXPECT_EQ(nextDrawAfter(9, [&] { run = drawGeneRun(genome, 0, 1, {0.5f, 0.2f}); }), untouched);
    EXPECT_EQ(run, std::vector<int>{4}) << "a single gene is always the run";

    const std::vector<int> order{1, 3, 0, 2};
    RandomGenerator::useScriptSeed(9);
    std::vector<int> lengths(5);
    for (int i = 0; i < 2000; ++i) {
        CaptureStderr quiet;
        run = drawGeneRun(genome, 1, 4, {0.5f, 0.2f});
        ASSERT_FALSE(run.empty());
        ++lengths[run.size()];
        // A front gene from outside the group gives start 4, so the length check below fails
        // before std::equal could read past the end of the order list.
        const auto start = std::find(order.begin(), order.end(), run.front()) - order.begin();
        ASSERT_LE(start + run.size(), order.size());
        EXPECT_TRUE(std::equal(run.begin(), run.end(), order.begin() + start));
        EXPECT_EQ(quiet.text(), "");
    }
    EXPECT_GT(lengths[1], 0);
    EXPECT_GT(lengths[4], 0);
}

} // namespace
