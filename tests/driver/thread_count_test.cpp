#include "driver/thread_count.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreadCount, OpenMpVariableWinsOverSlurmWhichWinsOverTheAffinityMask) {
    struct Case {
        int mask;
        const char* slurm;
        const char* omp;
        int expected;
    };
    const Case cases[] = {
        {8, nullptr, nullptr, 8},
        {8, "4", nullptr, 4},
        {8, "4", "3", 3},
        {8, nullptr, "6,2", 6}, // a list of levels: the outermost
        {8, "zero", nullptr, 8}, // values that are no positive number are passed over
        {8, "4", "0", 4},
        {8, "-2", "", 8},
        {0, nullptr, nullptr, 1}, // an unreadable mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mask) + " " + (c.slurm ? c.slurm : "-") + " " + (c.omp ? c.omp : "-"));
        EXPECT_EQ(chooseThreadCount(c.mask, c.slurm, c.omp), c.expected);
    }
}

} // namespace
