/*
 * Checks the refusals of SUB_CYCLE and SUB_WAVE, which add periodic substrate patterns and
 * substrate waves to a lattice. Each value goes through runSubCycle or runSubWave with a
 * ModelContext, and a mistake must show in three places at once: the exact message on stderr, no
 * recorded event and no stored pattern. A missing lattice is handled as a message too, not as a
 * crash.
 */
#include "driver/commands/substrate_pattern_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "population/community.h"
#include "space/lattice_fixtures.h"
#include "space/model_context.h"
#include "support/capture_stderr.h"
#include "support/event_list.h"

namespace {

using namespace lattice_fixtures;

TEST(SubstratePatternCommands, MistakesAreReportedAndAddNothing) {
    struct Case {
        bool wave;
        std::string value;
        std::string message;
    };
    // One message per row means the first mistake ends the command. The order matters: the row
    // with CONCENTRATION:0 has no DURATION either, yet only the concentration is reported. The
    // TYPE rows show that lower-case "reflected" is refused, and that a list with BOUNCING in it
    // is refused whole.
    const std::vector<Case> cases{
        {false, "N:1; LOCATION:(1,1,1); CONCENTRATION:0.1",
         "Error in SUB_CYCLE instruction:You should declare the cell coordinates in the SUB_CYCLE instruction!\n"},
        {false, "LOCATION:(1,1,1); N:2; CONCENTRATION:0.1",
         "Error in SUB_CYCLE instruction: there is no such a substrate: N2\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:0", "Error in SUB_CYCLE instruction: concentration must be above zero!\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:1; DURATION:0",
         "Error in SUB_CYCLE instruction: duration must be above zero!\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:1; DURATION:1; PERIOD:0",
         "Error in SUB_CYCLE instruction: period must be above zero!\n"},
        {false, "LOCATION:(3,1,1); S:1; CONCENTRATION:1; DURATION:1",
         "Error in SUB_CYCLE instruction: the location (3,1,1) lies outside the lattice (nothing added)\n"},
        // Without a substrate no pattern exists, so no event says one was added.
        {false, "LOCATION:(1,1,1); CONCENTRATION:1; DURATION:1", "Error in addPeriodicSubstrate method! Wrong sub_type: \n"},
        {true, "S:1; START_LOCATION:(1,1,1)",
         "Error in SUB_WAVE instruction:You should declare the cell coordinates in the SUB_WAVE instruction!\n"},
        {true, "START_LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1; TYPE:reflected",
         "Error in SUB_WAVE instruction: type must be either reflected or periodic!\n"},
        {true, "START_LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1; TYPE:PERIODIC,BOUNCING",
         "Error in SUB_WAVE instruction: type must be either reflected or periodic!\n"},
        {true, "START_LOCATION:(1,2,1); N:1; CONCENTRATION:1; DURATION:1",
         "Error in SUB_WAVE instruction: the location (1,2,1) lies outside the lattice (nothing added)\n"},
    };
    Community registry{fixtures::defaults};
    // The lattice is 2 by 1 by 1 cells, so (3,1,1) falls outside along x and (1,2,1) along y.
    const ActiveRegion region{{0, 0, 0}, {2, 1, 1}};
    for (const Case& c : cases) {
        // A new lattice and event list for each case keep a pattern left by one row from being
        // blamed on the next. The context only borrows the raw pointer, so the lattice has to stay
        // alive until the checks are done.
        auto lattice = makeLattice(fixtures::defaults, 2, 1, 1, 3);
        EventList events;
        const ModelContext context{registry, lattice.get(), region, 3, {1, 1}, 1, events};
        CaptureStderr err;
        if (c.wave) {
            runSubWave(c.value, context);
        } else {
            runSubCycle(c.value, context);
        }
        EXPECT_EQ(err.text(), c.message) << c.value;
        EXPECT_TRUE(events.texts.empty()) << c.value;
        const SubstratePatterns& patterns = lattice->getPatterns();
        // Cycles and waves are kept apart for each substrate kind, so all four lists must be empty
        // whichever command ran.
        EXPECT_TRUE(patterns.nsCycles.empty() && patterns.ssCycles.empty() && patterns.nsWaves.empty() &&
                    patterns.ssWaves.empty())
            << c.value;
    }
}

TEST(SubstratePatternCommands, NeedTheLattice) {
    Community registry{fixtures::defaults};
    const ActiveRegion region;
    EventList events;
    const ModelContext context{registry, nullptr, region, 3, {1, 1}, 1, events};
    CaptureStderr err;
    // Both values are otherwise complete, which leaves the null lattice as the reason for the
    // refusal.
    runSubCycle("LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1", context);
    runSubWave("START_LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1", context);
    EXPECT_EQ(err.text(), "Error in SUB_CYCLE instruction: the lattice is not built yet (nothing added)\n"
                          "Error in SUB_WAVE instruction: the lattice is not built yet (nothing added)\n");
    EXPECT_TRUE(events.texts.empty());
}

} // namespace
