#include "population/mutation_schedule.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(MutationSchedule, ReaderSkipsTheHeaderAndDropsAnIncompleteRecord) {
    std::istringstream in("step genotype group position value low width high probability share\n"
                          "-1 0 1 2 -1 0 0.25 10 -1 0.5\n"
                          "12 3 0 0 2.5 1 0.5 4 0.001 -1\n"
                          "13 1 0 0 2.5\n");
    const std::vector<MutationEvent> schedule = readMutationSchedule(in);
    ASSERT_EQ(schedule.size(), 2u);
    EXPECT_EQ(schedule[0].step, -1);
    EXPECT_EQ(schedule[0].group, 1);
    EXPECT_EQ(schedule[0].position, 2);
    EXPECT_FLOAT_EQ(schedule[0].value, -1);
    EXPECT_FLOAT_EQ(schedule[0].stepWidth, 0.25f);
    EXPECT_FLOAT_EQ(schedule[0].upperBound, 10);
    EXPECT_DOUBLE_EQ(schedule[0].probability, -1);
    EXPECT_DOUBLE_EQ(schedule[0].share, 0.5);
    EXPECT_EQ(schedule[1].step, 12);
    EXPECT_EQ(schedule[1].genotype, 3);
    EXPECT_FLOAT_EQ(schedule[1].lowerBound, 1);
    EXPECT_DOUBLE_EQ(schedule[1].probability, 0.001);
    EXPECT_DOUBLE_EQ(schedule[1].share, -1);
}

TEST(MutationSchedule, ReadingStopsAtTheFirstFieldThatIsNotANumber) {
    std::istringstream in("h h h h h h h h h h\n1 0 0 0 1 0 1 2 1 1\n2 x 0 0 1 0 1 2 1 1\n3 0 0 0 1 0 1 2 1 1\n");
    EXPECT_EQ(readMutationSchedule(in).size(), 1u);
    std::istringstream headerOnly("only a header");
    EXPECT_TRUE(readMutationSchedule(headerOnly).empty());
}

TEST(MutationSchedule, MissingFileGivesAnEmptySchedule) {
    EXPECT_EQ(mutationScheduleFileName(3), "mutations3.txt");
    EXPECT_TRUE(loadMutationSchedule("no/such/dir/mutations0.txt").empty());
}

} // namespace
