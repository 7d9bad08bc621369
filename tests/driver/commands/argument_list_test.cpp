/*
 * Runs readArguments under several ArgumentRules to pin down how one reader serves commands with
 * different habits. The reader splits the value at semicolons, takes the location into the
 * caller's cell and hands the remaining items, with their positions, to a callback whose
 * ItemOutcome decides whether reading goes on. Each case compares the return value, the cell, the
 * items handed over and the messages.
 */
#include "driver/commands/argument_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_stop.h"
#include "support/capture_stderr.h"

namespace {

using Unlocated = ArgumentRules::Unlocated;

const ArgumentRules kKeyed{.command = "KEYED", .missingLocation = "no location"};
const ArgumentRules kInRegion{.command = "REGION", .unlocated = Unlocated::EndCommandInRegion,
                              .missingLocation = "no location"};
// With relocate off, a second START is no longer a location and reaches the callback as an
// ordinary item. With anyCase off, "start" is a different key from START.
const ArgumentRules kFirstLocationOnly{.command = "ONCE", .warnUnknown = false, .locationKey = "START",
                                       .anyCase = false, .missingLocation = "no start", .relocate = false};
const ArgumentRules kPositional{.command = "POS", .warnUnknown = false, .unlocated = Unlocated::Optional,
                                .keepEmptyItems = true, .exactItems = 2};

// Items named ODD are unknown, STOP refuses the command, others are read.
TEST(ReadArguments, EachCommandsRules) {
    struct Case {
        const ArgumentRules* rules;
        std::string value;
        bool goesOn;
        CellCoordinates cell;
        std::vector<std::string> handed; // "position:key"
        std::string message;
    };
    // Positions count empty items even where these are not handed over: in the first row "a:1" is
    // 1, the gap is 2 and "odd" is 3. The key arrives in capitals, yet the warning quotes it as
    // written.
    const Case cases[] = {
        {&kKeyed, " location : (2,1,1) ; a:1;; odd : x", true, {1, 0, 0}, {"1:A", "3:ODD"},
         "Warning! Unknown item in the KEYED instruction: odd (ignored)\n"},
        {&kKeyed, "LOCATION:(1,1,1); B:2; LOCATION:(3,1,1)", true, {2, 0, 0}, {"1:B"}, ""},
        {&kKeyed, "A:1; LOCATION:(1,1,1)", false, {0, 0, 0}, {}, "no location\n"},
        {&kKeyed, "", false, {0, 0, 0}, {}, "no location\n"},
        {&kKeyed, "LOCATION:(1,1,1); STOP; A:1", false, {0, 0, 0}, {"1:STOP"}, ""},
        // The default cell lies in the region: an item before the location ends the command.
        {&kInRegion, "A:1; LOCATION:(1,1,1)", false, {0, 0, 0}, {}, "no location\n"},
        // Items after a location outside the region are skipped, up to the next location.
        {&kInRegion, "LOCATION:(5,1,1); A:1; LOCATION:(2,1,1); B:2", true, {1, 0, 0}, {"3:B"}, ""},
        {&kInRegion, "", true, {0, 0, 0}, {}, ""},
        // Keys as written; only the first START counts.
        {&kFirstLocationOnly, "START:(2,1,1); start:3; START:(3,1,1); ODD:1", true, {1, 0, 0},
         {"1:start", "2:START", "3:ODD"}, ""},
        {&kFirstLocationOnly, "start:(1,1,1)", false, {0, 0, 0}, {}, "no start\n"},
        // Two items, empty ones counted; the location only as the first.
        {&kPositional, "LOCATION:(2,1,1); N:1", true, {1, 0, 0}, {"1:N"}, ""},
        {&kPositional, "N:1;LOCATION:(2,1,1)", true, {0, 0, 0}, {"0:N", "1:LOCATION"}, ""},
        {&kPositional, "LOCATION:(2,1,1);N:1;", true, {1, 0, 0}, {"1:N", "2:"},
         "You must specify location in command POS!\n"},
        {&kPositional, "N:1", false, {0, 0, 0}, {}, "You must specify location in command POS!\n"},
    };
    // Coordinates are already counted from 0 here, so script x values 1 and 2 are inside and 5 is
    // outside.
    const RegionTest inRegion = [](const CellCoordinates& cell) { return cell[0] < 2; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> handed;
        CellCoordinates cell{0, 0, 0};
        CaptureStderr err;
        // The callback records an item before judging it, so a refused STOP still appears in the
        // handed list while the A:1 after it does not.
        const bool goesOn = readArguments(c.value, *c.rules, 3, inRegion, cell, [&](const ArgumentItem& item) {
            handed.push_back(std::to_string(item.position) + ":" + item.key);
            if (item.key == "ODD") return ItemOutcome::Unknown;
            return item.key == "STOP" ? ItemOutcome::Refused : ItemOutcome::Read;
        });
        EXPECT_EQ(goesOn, c.goesOn);
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(err.text(), c.message);
    }
    CellCoordinates cell{0, 0, 0};
    // The bad coordinate throws while the location is being read; no item follows it, so the
    // callback can be null.
    EXPECT_THROW(readArguments("LOCATION:(x,1,1)", kKeyed, 3, nullptr, cell, nullptr), ScriptStop);
}

} // namespace
