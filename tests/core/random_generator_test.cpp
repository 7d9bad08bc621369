#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> drawsAfterReseeds(uint64_t seed, int reseeds) {
    RandomGenerator::useScriptSeed(seed);
    for (int i = 0; i < reseeds; ++i) RandomGenerator::reseedFromClock();
    std::vector<int> values;
    for (int i = 0; i < 8; ++i) values.push_back(RandomGenerator::draw());
    return values;
}

TEST(RandomGenerator, ScriptSeedMakesEveryReseedRepeatable) {
    EXPECT_EQ(drawsAfterReseeds(42, 3), drawsAfterReseeds(42, 3));
    // Successive reseeds and different seeds give different streams.
    EXPECT_NE(drawsAfterReseeds(42, 3), drawsAfterReseeds(42, 4));
    EXPECT_NE(drawsAfterReseeds(42, 3), drawsAfterReseeds(43, 3));
}

TEST(RandomGenerator, DrawsStayInRange) {
    RandomGenerator::useScriptSeed(7);
    for (int i = 0; i < 1000; ++i) {
        int value = RandomGenerator::draw();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomGenerator::maxValue());
    }
}

} // namespace
