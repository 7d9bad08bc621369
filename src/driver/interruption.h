#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How a run is asked to end before its script does: SIGINT (Ctrl-C), SIGTERM
// (a scheduler's time limit, a shutdown) and SIGUSR1. The handler does
// nothing but note the signal; the processor looks at the note at every
// iteration boundary and between commands, finishes the iteration in
// progress, writes out what the history holds and ends the run with status
// 128 + the signal's number.
//
// A second SIGINT while the run winds down ends it at once with the default
// action: what the last complete swap wrote stays on disk as it was.

// Installs the handlers (once, when the program starts a run).
void installInterruptionHandlers();

// The first signal that asked the run to end, if one has.
std::optional<int> pendingInterruption();

// Forgets a noted signal (tests that run several scripts in one process).
void clearInterruption();

// "SIGTERM", "SIGINT", ... or "signal <n>".
std::string signalName(int signal);

// Raised at an iteration boundary or between commands once a signal asked
// the run to end; the processor catches it, completes the files and ends
// the run.
struct RunInterrupted {
    int signal = 0;
};

// Test-only fault injection, read from environment variables, so that the
// tests can interrupt a run at an exact iteration independent of timing. Not
// user options.
//   MICROCOSM_TEST_SIGNAL_AT=<iteration>[:<signal number>]: the process sends
//     itself the signal (SIGTERM by default; 9 kills it outright) when that
//     iteration has completed.
//   MICROCOSM_TEST_CHECKPOINT_AT=<iteration>: a periodic checkpoint is due
//     when that iteration has completed.
//   MICROCOSM_TEST_CHECKPOINT_TIMES=1: every checkpoint says on the error
//     stream how long its parts took (to measure their cost).
struct TestHooks {
    std::optional<uint64_t> signalAt;
    int signal = 0;
    std::optional<uint64_t> checkpointAt;
    bool checkpointTimes = false;

    // The hooks the environment asks for (a malformed value asks for none).
    static TestHooks fromEnvironment();
};

// Once the run winds down, a SIGINT ends the process at once, whichever
// signal began the winding down.
void restoreDefaultInterruptAction();
