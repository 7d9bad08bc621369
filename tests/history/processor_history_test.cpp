/*
 * Runs a short script through the processor on a one-cell lattice and checks the files its history
 * leaves when a line ends the run early.
 */
#include <gtest/gtest.h>

#include <memory>

#include "driver/declaring_processor.h"
#include "history/processor_history.h"
#include "history_fixture.h"

namespace {

using ProcessorHistory = history_fixtures::ScratchDirectory;

TEST_F(ProcessorHistory, EventsGoToTheHistoryAndARunStoppedByALineStillWritesWhatItHolds) {
    DeclaringProcessor processor;
    processor.volume = 1;
    processor.lattice = std::make_unique<Lattice3D>(1, 1, 1, 1);
    processor.lattice->setCell(0, 0, 0, std::make_unique<Environment>(processor.substrateSet, 1.0f));
    processor.history = createHistory(processor);
    // Recorded by hand before the script runs, so the history already holds step 0 when the run
    // stops.
    processor.history->recordCell(0, 0, 0, *processor.lattice->getCell(0, 0, 0));
    processor.lines = {"declare", "end declare", "SET_FLOW = (0.3, 0.1, 0)", "SET_FLOW"};
    processor.seedOption = 1; // no seed drawn from the clock to announce

    CaptureStdout out;
    CaptureStderr err;
    EXPECT_EQ(processor.runScript(), RunOutcome::StoppedAtLine);

    EXPECT_EQ(read("events.txt"), "Iter 1:\tFlow became (x=0.3, y=0.1, z=0) (was (x=0, y=0, z=0))\n");
    // rfind from position 0 can match only at the start, so whatever follows in the log is left
    // unchecked.
    EXPECT_EQ(read("log.txt").rfind("Iter 1:\tFlow became", 0), 0u);
    EXPECT_EQ(read("popCodes.txt"), "Polymorph populations codes\n");
    EXPECT_EQ(read("statistics/1.1.1_dump.substr.txt"), "NS\tSS\t\n");
    EXPECT_EQ(out.text(), "Iter #0 swapping history to disk\n");
}

} // namespace
