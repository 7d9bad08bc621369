/*
 * Checks how a run starts and ends: which script is read, what counts as its declaration, and how
 * a failure shows in the exit status, the output and the log. A script that cannot be read or has
 * no DECLARE line gives status 1 and no log.txt. A line that stops the run gives status 2, with
 * the same message in the error text and the log.
 */
#include "run_fixture.h"

namespace {

using DriverRun = RunFixture;

const char* const kNoDeclare = "Script error: no DECLARE line in the script\n";

TEST_F(DriverRun, DeclareLineMustBeTheWholeLineInAnyCase) {
    struct Case { const char* script; bool accepted; };
    // Letter case and CR are ignored, but blanks before the word or text after it are not: "
    // declare" fails just as an empty script does.
    const Case cases[] = {
        {"DeClArE\nVOLUME = 5\nEnd Declare\n", true},
        {"// header\r\ndeclare\r\nend declare\r\n", true}, // CR LF line ends
        {"  declare\nend declare\n", false},
        {"declare now\nend declare\n", false},
        {"VOLUME = 5\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The cases share one directory, so the log of an accepted script would otherwise still be
        // there when a refused one is checked.
        std::filesystem::remove(dir() / "log.txt");
        Result result = runScript(c.script);
        EXPECT_EQ(result.status, c.accepted ? 0 : 1);
        // An accepted script builds its model, whose history the end of the run writes out.
        EXPECT_EQ(result.out, c.accepted ? "Iter #0 swapping history to disk\nTime elapsed: 0 sec\n"
                                         : "Time elapsed: 0 sec\n");
        EXPECT_EQ(result.err, c.accepted ? "" : kNoDeclare);
        EXPECT_EQ(exists("log.txt"), c.accepted);
    }
}

TEST_F(DriverRun, ScriptThatCannotBeReadFailsNamingIt) {
    Result result = run({"no-such-script.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Script error: cannot read no-such-script.txt: No such file or directory\n");
    EXPECT_FALSE(exists("log.txt"));
    EXPECT_FALSE(exists("run.json"));
}

TEST_F(DriverRun, DefaultScriptIsReadFromTheWorkingDirectory) {
    // With no argument the program reads test3D.txt. The declared 3 makes it log a warning, which
    // proves that this file was read; status 0 alone would not.
    writeFile("test3D.txt", "declare\nMIN_POP_SIZE = 3\nend declare\n");
    Result result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(runLog().find("minimum population size is fixed"), std::string::npos);
}

TEST_F(DriverRun, MessagesOfTheRunLandInTheLogOnly) {
    Result result = runScript("declare\nMIN_POP_SIZE = 3\nend declare\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(runLog(),
              "Warning! The minimum population size is fixed at 10; the declared 3 is not used.\n");
}

TEST_F(DriverRun, MalformedValueStopsTheRunNamingTheKeptLine) {
    // Lines of one or two characters are dropped before lines are counted.
    Result result = runScript("// model\nx\ndeclare\n\nLIEBIG_K = 5\r\n"
                              "PENALTY_MAX_GENES = 7.5\r\nMIN_POP_SIZE = 3\nend declare\n");
    const std::string message =
        "Run stopped at script line 3 \"PENALTY_MAX_GENES = 7.5\": "
        "\"7.5\" is not a whole number within the 32-bit range\n";
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, message);
    // Had the run gone on, MIN_POP_SIZE = 3 would have added its warning to the log.
    EXPECT_EQ(runLog(), message); // nothing after the stop ran
    EXPECT_EQ(result.out, "Time elapsed: 0 sec\n");
}

TEST_F(DriverRun, LineStopsOfEachKind) {
    struct Case { const char* line; const char* reason; };
    // Four blanks are more than two characters, so that line is kept and counted, and then fails
    // for want of a key.
    const Case cases[] = {
        {"LIEBIG_C", "LIEBIG_C needs a value (\"LIEBIG_C = ...\")"},
        {"    ", "the line has no key before its \"=\""},
        {"RANDOM_SEED = soon", "\"soon\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Result result = runScript(std::string("declare\n") + c.line + "\nend declare\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string("Run stopped at script line 1 \"") + c.line + "\": " + c.reason + "\n");
    }
}

TEST_F(DriverRun, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        Result result = run({flag});
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Usage: microcosm [OPTIONS] [SCRIPT] [MODELTYPE]"), std::string::npos);
        EXPECT_NE(result.out.find("log.txt"), std::string::npos);
        EXPECT_FALSE(exists("log.txt"));
    }
    Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the version number free.
    EXPECT_EQ(version.out.rfind("microcosm ", 0), 0u);
}

} // namespace
