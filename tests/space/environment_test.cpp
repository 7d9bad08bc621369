#include "space/environment.h"

#include <gtest/gtest.h>

namespace {

TEST(Environment, DemandAddsUpPerSubstrateAndIgnoresEntriesBeyondTheCell) {
    Environment environment(SubstratesSet(2, {1, 2}, 1, {3}, 5), 0.25f);
    EXPECT_FLOAT_EQ(environment.substrates.volume, 0.25f);
    EXPECT_FLOAT_EQ(environment.volume, 0.25f);
    environment.addNSDemand({1, 2});
    environment.addNSDemand({0.5f, 0, 9});
    environment.addSSDemand({4});
    environment.addSSDemand({});
    EXPECT_EQ(environment.nsDemand, (std::vector<float>{1.5f, 2}));
    EXPECT_EQ(environment.ssDemand, (std::vector<float>{4}));
}

} // namespace
