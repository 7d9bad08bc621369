/*
 * Runs whole scripts through OrvProcessor3D::runScript in a scratch directory and checks the
 * outcome, the history files and the step counter. The script is placed in lines, and options or
 * run limits are set, before runScript is called. Script errors come back as a RunOutcome, while
 * an exception thrown by a run limit reaches the caller.
 */
#include "driver/orv_processor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "history/history_fixture.h"

namespace {

using ProcessorRun = history_fixtures::ScratchDirectory;

TEST_F(ProcessorRun, EventsGoToTheHistoryAndARunStoppedByALineStillWritesWhatItHolds) {
    OrvProcessor3D processor;
    // The last SET_FLOW has no value and stops the run, after the one before it has already
    // recorded an event.
    processor.lines = {"declare", "VOLUME = 1", "end declare", "SET_FLOW = (0.3, 0.1, 0)", "SET_FLOW"};
    processor.options.seed = 1; // no seed drawn from the clock to announce

    CaptureStdout out;
    CaptureStderr err;
    EXPECT_EQ(processor.runScript(), RunOutcome::StoppedAtLine);

    EXPECT_EQ(read("events.txt"), "Iter 1:\tFlow became (x=0.3, y=0.1, z=0) (was (x=0, y=0, z=0))\n");
    EXPECT_EQ(read("log.txt").rfind("Iter 1:\tFlow became", 0), 0u);
    EXPECT_EQ(read("popCodes.txt"), "Polymorph populations codes\n");
    EXPECT_EQ(read("statistics/1.1.1_dump.substr.txt"), "NS\tSS\t\n");
    EXPECT_EQ(out.text(), "Iter #0 swapping history to disk\n");
}

// The limits of a run are asked before the model is built and before every
// iteration command, and bound the iterations that run.
TEST_F(ProcessorRun, RunLimitsBoundTheWork) {
    OrvProcessor3D processor;
    int initialisations = 0;
    std::vector<uint64_t> asked;
    processor.setRunLimits({
        .beforeInitialisation = [&](const OrvProcessor3D&) { ++initialisations; },
        .iterations = [&](const OrvProcessor3D&, uint64_t count) {
            asked.push_back(count);
            // The return value is the number of iterations allowed: a request for 5 is cut to 2, a
            // request for 1 stays 1.
            return count < 2 ? count : 2;
        },
    });
    processor.lines = {"declare", "VOLUME = 1", "end declare", "ITERATE = 5", "S_ITERATE = 1"};
    CaptureStdout out;
    CaptureStderr err;
    EXPECT_EQ(processor.runScript(), RunOutcome::Finished);
    EXPECT_EQ(initialisations, 1);
    EXPECT_EQ(asked, (std::vector<uint64_t>{5, 1}));
    EXPECT_EQ(processor.stepCounter, 4); // 1 after initialisation, then 2 + 1 iterations

    OrvProcessor3D refused;
    refused.setRunLimits({.beforeInitialisation = [](const OrvProcessor3D&) { throw std::length_error("bound"); }});
    refused.lines = {"declare", "end declare"};
    EXPECT_THROW(refused.runScript(), std::length_error);
    // The limit throws before the model is built, so there is no lattice yet.
    EXPECT_FALSE(refused.lattice);
}

} // namespace
