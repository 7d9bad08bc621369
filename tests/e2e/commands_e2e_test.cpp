/*
 * Runs short scripts through the program and compares its log, error text and per-cell statistics
 * with exact expected text. Each script puts a declaration block before its commands, and one run
 * mixes commands that work with commands that are refused. A refused command leaves a log line and
 * the run still ends with status 0, while a command whose value is missing or is not a number ends
 * the run with status 2.
 */
#include "run_fixture.h"

namespace {

using CommandRun = RunFixture;

const char* const kTwoSubstrates = "declare\n"
                                   "NONSPECIFIC = 2\nSPECIFIC = 0\nSUBSTRATES_NS = 1, 1\nSUBSTRATES_SS = \nVOLUME = 1\n"
                                   "COMSUB = 0.5, 0.25\n"
                                   "end declare\n";

TEST_F(CommandRun, EnvironmentCommandsRecordTheirChanges) {
    Result result = runScript(std::string(kTwoSubstrates) +
                              "SET_NSSC = 1:2.5\n"
                              "set_ns = 2 : 0.75\n"
                              "SET_NSSC = 3:1\n"
                              "SET_NSSC = 1\n"
                              "FLOW = 9\n" // a declaration after "end declare" is no command
                              "SET_FLOW = (0.3, 0.1, 0)\n"
                              "SET_F = (0.5)\n"
                              "// SET_F = 7\n"
                              "SET_MERVA_TOLK_XOPT = 42.5\n");
    EXPECT_EQ(result.status, 0);
    // Entries follow script order; "FLOW = 9" and the commented SET_F leave none. "SET_F = (0.5)"
    // leaves two: the complaint, then a flow entry with the same vector on both sides, because the
    // old flow is kept.
    EXPECT_EQ(runLog(),
              "Iter 1:\tNON SPECIFIC SUBSTRATE concentration became 2.5 (was 0.5)\n"
              "Iter 1:\tNON SPECIFIC SUBSTRATE concentration became 0.75 (was 0.25)\n"
              "Warning! No such nonspecific substrate: 3\n"
              "Wrong number of arguments in command SET_NSSC: 1\n"
              "Iter 1:\tFlow became (x=0.3, y=0.1, z=0) (was (x=0, y=0, z=0))\n"
              "Bad flow instruction!\n"
              "Iter 1:\tFlow became (x=0.3, y=0.1, z=0) (was (x=0.3, y=0.1, z=0))\n"
              "SET_MERVA_TOLK_XOPT = 42.5\n");
}

TEST_F(CommandRun, CommandWithoutItsValueStopsTheRun) {
    // Only the first message is expected, so the run ends before it reaches SET_FLOW.
    Result result = runScript(std::string(kTwoSubstrates) + "SET_NSSC = 1:x\nSET_FLOW = 1\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Run stopped at script line 8 \"SET_NSSC = 1:x\": \"x\" is not a number\n");
    result = runScript(std::string(kTwoSubstrates) + "SET_FLOW\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Run stopped at script line 8 \"SET_FLOW\": SET_FLOW needs a value (\"SET_FLOW = ...\")\n");
}

} // namespace

namespace {

TEST_F(CommandRun, BuffersHoldAConcentrationInOneCell) {
    Result result = runScript("declare\nDIMENSION = 3D: 1x1x2\nNONSPECIFIC = 1\nSPECIFIC = 1\nSUBSTRATES_NS = 1\n"
                              "SUBSTRATES_SS = 1\nVOLUME = 2\nend declare\n"
                              "BUFFER_ON = LOCATION:(1,1,2);N:1:0.5\n"
                              "BUFFER_ON = LOCATION:(1,1,1);n:1:0.25\n" // lower case: the specific substrate
                              "BUFFER_ON = LOCATION:(1,1,3);N:1:0.5\n"
                              "BUFFER_ON = N:1:0.5\n"
                              "BUFFER_ON = LOCATION:(1,1,1);N:1\n"
                              "ITERATE = 1\n"
                              "BUFFER_OFF = LOCATION:(1,1,2);N:1\n"
                              "ITERATE = 1\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(runLog(), "Warning! No cell (1,1,3) in the lattice for the BUFFER_ON instruction (nothing done)\n"
                                   "You must specify location in command BUFFER_ON!\n"
                                   "Wrong number of arguments in command BUFFER_ON: 2\n");
    // The rows are the initial state and the two iterations. The third still reads 0.5, because
    // BUFFER_OFF does not bring back the declared 1.
    EXPECT_EQ(readFile("statistics/1.1.2_dump.substr.txt"), "NS\t1\tSS\t1\t\nNS\t0.5\tSS\t1\t\nNS\t0.5\tSS\t1\t\n");
    EXPECT_EQ(readFile("statistics/1.1.1_dump.substr.txt"), "NS\t1\tSS\t1\t\nNS\t1\tSS\t0.25\t\nNS\t1\tSS\t0.25\t\n");
}

} // namespace
