#include "core/line_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>

// Every block a list takes, as it grows, starts on a line of its own.
TEST(LineVector, EveryBlockStartsOnALine) {
    LineVector<double> sizes;
    LineVector<int> counts;
    for (int n = 1; n <= 300; ++n) {
        sizes.push_back(n);
        counts.push_back(n);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sizes.data()) % kLineBytes, 0u) << n;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(counts.data()) % kLineBytes, 0u) << n;
    }
    EXPECT_EQ(sizes[299], 300.0);
    EXPECT_EQ(counts[0], 1);
}
