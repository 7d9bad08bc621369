// Faults of the run's directory that a cluster produces every day: a full
// disk, a read-only file system, a directory where a file belongs, a second
// run in the same place, a directory full of an earlier run's files, a
// console that goes away. None of them may end quietly with status 0.
#include "run_fixture.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

class OutputFailure : public RunFixture {
protected:
    // Two substrates and one growing population on a line of `cells` cells.
    static std::string model(const std::string& commands, int cells = 2) {
        return "declare\nRANDOM_SEED = 5\nDIMENSION = 1D: " + std::to_string(cells) +
               "\nVOLUME = 1\nDIFFUSION_RATE = 0.1\nNONSPECIFIC = 1\nSPECIFIC = 1\nSUBSTRATES_NS = 1\n"
               "SUBSTRATES_SS = 1\nP = 1\nSIZE = 5000\nINCREASER = LIEBIG\n"
               "GENE_N = 1; allele_values: 0.2, 0.4; allele_concentrations: 0.5, 0.5\nend pop\n"
               "end declare\n" +
               commands;
    }

    Result runShell(const std::string& command) const {
        const std::string line = "cd '" + dir().string() + "' && " + command +
                                 " >stdout.capture 2>stderr.capture </dev/null";
        Result result;
        const int raw = std::system(line.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile("stdout.capture");
        result.err = readFile("stderr.capture");
        return result;
    }

    // Every regular file below `root` ends with a whole line (or is empty).
    static void expectWholeLines(const fs::path& root) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(text.empty() || text.back() == '\n') << entry.path() << " ends in a half-written line";
        }
    }

    nlohmann::json manifest(const std::string& name = "run.json") const {
        return nlohmann::json::parse(readFile(name));
    }
};

// A tmpfs mounted for one test, unmounted at its end; tests skip where the
// machine does not let them mount.
struct SmallFileSystem {
    fs::path path;
    bool mounted = false;
    SmallFileSystem(const fs::path& at, const char* options) : path(at) {
        fs::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
};

// Where the run expects a file or directory of its own it finds a directory
// or a file: it stops at once, says which path and why, and the manifest
// says so too.
TEST_F(OutputFailure, AnOutputPathTakenByADirectoryStopsTheRunNamingIt) {
    struct Case {
        const char* taken;
        bool directory; // a directory in the file's place, else a file in the directory's place
        const char* message;
    };
    const Case cases[] = {
        {"popSize.txt", true, "Run stopped after iteration 0: statistics file popSize.txt cannot be written: Is a directory"},
        {"statistics", false, "Run stopped after iteration 0: cannot remove the directory statistics/spectra: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        fs::remove_all(dir() / "statistics");
        fs::remove_all(dir() / "popSize.txt");
        if (c.directory)
            fs::create_directories(dir() / c.taken);
        else
            writeFile(c.taken, "not a directory");
        // The run removes only what it would have written itself, so what
        // stands in its way stays there.
        const Result result = runScript(model("ITERATE = 300\n"));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_NE(runLog().find(c.message), std::string::npos) << runLog();
        EXPECT_EQ(manifest()["status"], "stopped");
        EXPECT_EQ(manifest()["stop_message"].get<std::string>().rfind(c.message, 0), 0u);
        EXPECT_EQ(manifest()["iterations"], 0);
    }
}

TEST_F(OutputFailure, ALogThatCannotBeCreatedStopsTheRunBeforeItStarts) {
    fs::create_directories(dir() / "log.txt");
    const Result result = runScript(model("ITERATE = 3\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write the log log.txt: Is a directory\n");
    EXPECT_FALSE(exists("popSize.txt"));
    EXPECT_EQ(manifest()["stop_message"], "Cannot write the log log.txt: Is a directory");
}

// The disk fills up during the run: the run stops at the swap that first
// fails, names the file, and leaves no half-written line anywhere.
TEST_F(OutputFailure, AFullDiskStopsTheRunAndLeavesOnlyWholeLines) {
    SmallFileSystem disk(dir() / "out", "size=64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
    writeFile("model.txt", model("ITERATE = 3000\n", 6));
    const Result result = runShell("timeout 120 '" MICROCOSM_BINARY "' model.txt -o out");
    EXPECT_EQ(result.status, 1);
    const std::string reason = " cannot be written: No space left on device\n";
    EXPECT_EQ(result.err.rfind("Run stopped after iteration ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
    expectWholeLines(disk.path);
    // What the run stopped at is all it recorded: the lattice table holds
    // the same steps as the cell tables it was written with.
    const std::string popSize = readFile("out/popSize.txt");
    EXPECT_LT(std::count(popSize.begin(), popSize.end(), '\n'), 3001);
}

// The run's statistics directory is taken away under a running run (a
// clean-up script, a colleague): the run stops at its next swap.
TEST_F(OutputFailure, AStatisticsDirectoryLostMidRunStopsTheRun) {
    writeFile("model.txt", model("ITERATE = 1000000\n"));
    // Taken away once the run has written its first files into it (waiting a
    // fixed time instead raced with a slow start on a loaded machine).
    const Result result = runShell("('" MICROCOSM_BINARY "' model.txt -q & pid=$!; n=0; "
                                   "until [ -n \"$(ls -A statistics 2>/dev/null)\" ] || [ $n -ge 1200 ]; do "
                                   "sleep 0.05; n=$((n+1)); done; "
                                   "mv statistics gone; echo >statistics; wait $pid)");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Run stopped after iteration ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(": statistics file statistics/"), std::string::npos) << result.err;
    // Depending on the moment, the directory is missing or a file.
    EXPECT_TRUE(result.err.find(" cannot be written: Not a directory\n") != std::string::npos ||
                result.err.find(" cannot be written: No such file or directory\n") != std::string::npos)
        << result.err;
    EXPECT_EQ(manifest()["status"], "stopped");
    EXPECT_LT(manifest()["iterations"].get<int>(), 1000000);
}

TEST_F(OutputFailure, ASecondRunInTheSameDirectoryIsRefused) {
    fs::create_directories(dir() / "busy");
    writeFile("model.txt", model("ITERATE = 2\n"));
    {
        // Another run holds the directory.
        const int held = ::open((dir() / "busy/.microcosm.lock").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        const Result refused = run({"model.txt", "-o", "busy"});
        ::close(held);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "Another run is using the output directory busy (one run per directory)\n");
        EXPECT_FALSE(exists("busy/log.txt"));
    }
    // Once it has ended the directory is free again, and the lock file goes
    // with the run that held it.
    for (int i = 0; i < 2; ++i) {
        const Result result = run({"model.txt", "-o", "busy"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(exists("busy/.microcosm.lock"));
    }
}

// A run in a directory used before starts clean, but only of what a run
// writes; the inputs and the user's own files stay.
TEST_F(OutputFailure, AnEarlierRunsOutputsAreRemovedAndNothingElse) {
    const std::vector<std::string> earlier{"statistics/9.9.9_popSize.txt", "statistics/biography/Gone.txt",
                                           "fitnessView_1_on_3.txt", "events.txt", "popSize.txt"};
    const std::vector<std::string> kept{"out/model.txt", "out/notes.txt", "out/data/popSize.txt",
                                        "out/plugin/trophic/readme.txt"};
    for (const std::string& name : earlier) writeFile("out/" + name, "old\n");
    for (const std::string& name : kept) writeFile(name, "mine\n");
    writeFile("out/model.txt", model("ITERATE = 2\n"));
    const Result result = run({"out/model.txt", "-o", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
    for (const char* name : {"statistics/9.9.9_popSize.txt", "statistics/biography/Gone.txt", "fitnessView_1_on_3.txt"})
        EXPECT_FALSE(exists(std::string("out/") + name)) << name;
    EXPECT_NE(readFile("out/log.txt").find("Removed the outputs of an earlier run: events.txt fitnessView_1_on_3.txt "
                                           "popSize.txt statistics\n"),
              std::string::npos)
        << readFile("out/log.txt");
}

// A closed standard output (a pipe into "head") never ends a run.
TEST_F(OutputFailure, AClosedStandardOutputDoesNotEndTheRun) {
    writeFile("model.txt", model("ITERATE = 300\nITERATE = 300\n"));
    const Result result =
        runShell("bash -c \"'" MICROCOSM_BINARY "' model.txt | head -c 1 >/dev/null; exit \\${PIPESTATUS[0]}\"");
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string popSize = readFile("popSize.txt");
    EXPECT_EQ(std::count(popSize.begin(), popSize.end(), '\n'), 601);
}

} // namespace
