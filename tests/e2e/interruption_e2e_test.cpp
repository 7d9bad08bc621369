#include "run_fixture.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

// A one-cell chemostat: two commands, 250 iterations each, swaps every 100.
const char* const kChemostat =
    "declare\nDIMENSION = 1D: 1\nVOLUME = 1\nSUBSTRATES\nNSUB\nCONCENTRATION = 0.02\nINFLOW_NS = 0.02\nEND NSUB\n"
    "end substrates\nFLOW = 0.05\nPOPULATION = 1\nSIZE = 1e6\nK_FLOW = 1\nINCREASER = LIEBIG\n"
    "GENE_N = 1; allele_values: 0.5; allele_concentrations: 1\nend pop\nend declare\n"
    "ITERATE = 250\nSET_NSSC = 1:0.04\nITERATE = 250\n";

// Sets a test-only environment variable for the runs of one test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { ::unsetenv(name_); }

private:
    const char* name_;
};

int countLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

using Interruption = RunFixture;

TEST_F(Interruption, ASignalEndsTheRunAfterTheIterationWithItsFilesComplete) {
    // The signal comes as iteration 130 completes: the run swaps what it
    // holds (iterations 101..130), says so in the log and the manifest, and
    // exits with 128 + the signal's number.
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGUSR1, "SIGUSR1"}}) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment hook("MICROCOSM_TEST_SIGNAL_AT", "130:" + std::to_string(c.signal));
        Result result = runScript(kChemostat);
        EXPECT_EQ(result.status, 128 + c.signal);
        const std::string message = std::string("Run interrupted by ") + c.name + " after iteration 130\n";
        EXPECT_EQ(result.err, message);
        EXPECT_NE(runLog().find(message), std::string::npos);
        // The initial state and one line per iteration.
        EXPECT_EQ(countLines(readFile("popSize.txt")), 131);
        EXPECT_EQ(countLines(readFile("statistics/1.1.1_popSize.txt")), 131);
        const auto manifest = nlohmann::json::parse(readFile("run.json"));
        EXPECT_EQ(manifest["status"], "interrupted");
        EXPECT_EQ(manifest["iterations"], 130);
        EXPECT_EQ(manifest["stop_message"], message.substr(0, message.size() - 1));
    }
}

TEST_F(Interruption, TheLastIterationOfACommandAndOfTheScript) {
    // At the end of the first command the run ends before the second begins;
    // a signal at the script's very last iteration still ends the run as
    // interrupted, with every file complete.
    for (const int at : {250, 500}) {
        SCOPED_TRACE(at);
        ScopedEnvironment hook("MICROCOSM_TEST_SIGNAL_AT", std::to_string(at));
        Result result = runScript(kChemostat);
        EXPECT_EQ(result.status, 128 + SIGTERM);
        EXPECT_EQ(countLines(readFile("popSize.txt")), at + 1);
        EXPECT_EQ(nlohmann::json::parse(readFile("run.json"))["iterations"], at);
    }
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().lexically_relative(dir).string();
        if (name.ends_with(".capture")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[name] = bytes.str();
    }
    return files;
}

TEST_F(Interruption, ACheckpointThatDoesNotFitTheRunIsRefusedAndNothingChanges) {
    {
        ScopedEnvironment hook("MICROCOSM_TEST_SIGNAL_AT", "130");
        ASSERT_EQ(runScript(kChemostat).status, 128 + SIGTERM);
    }
    const auto before = snapshot(dir());
    const std::string prefix = "Cannot resume from the checkpoint ./checkpoint.bin: ";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string reason;
    };
    std::string damaged = readFile("checkpoint.bin");
    damaged[damaged.size() / 2] ^= 0x40;
    const Case cases[] = {
        {"another script", "model.txt", std::string(kChemostat) + "// one more line\n",
         "it was written by a run of another script (" + (dir() / "model.txt").string() +
             " is not the script the run was started with)"},
        {"damaged", "checkpoint.bin", damaged, "it is damaged (its contents do not match its header)"},
        {"a file cut short", "popSize.txt", "",
         "the run's file popSize.txt is shorter than when the checkpoint was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = readFile(c.file);
        writeFile(c.file, c.bytes);
        auto expected = snapshot(dir());
        Result result = run({"--resume", "."});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, prefix + c.reason + "\n");
        EXPECT_EQ(snapshot(dir()), expected);
        writeFile(c.file, kept);
    }
    EXPECT_EQ(snapshot(dir()), before);
    // The intact checkpoint goes on to the script's end.
    Result resumed = run({"--resume", "."});
    EXPECT_EQ(resumed.status, 0);
    EXPECT_EQ(countLines(readFile("popSize.txt")), 501);
    EXPECT_EQ(nlohmann::json::parse(readFile("run.json"))["status"], "completed");
}

TEST_F(Interruption, OptionMistakesNameTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--checkpoint-every", "5x", "model.txt"},
         "--checkpoint-every 5x: expected a duration such as 90s, 30m or 2h (0: only when a signal ends the run)\n"},
        {{"--resume", ".", "--seed", "3"}, "--resume .: --seed cannot be given; the run goes on as it was started\n"},
        {{"--resume", ".", "--set", "FLOW=1"},
         "--resume .: --set cannot be given; the run goes on as it was started\n"},
    };
    writeFile("model.txt", kChemostat);
    for (const Case& c : cases) {
        Result result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(exists("log.txt"));
    }
    Result none = run({"--resume", "."});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Cannot resume from the checkpoint ./checkpoint.bin: No such file or directory\n");
}

// Starts the binary in the scratch directory without waiting for it.
pid_t startRun(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(MICROCOSM_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("stderr.capture", "w", stderr);
        ::execv(MICROCOSM_BINARY, argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits until the run has written at least `lines` lines of popSize.txt.
bool waitForLines(const std::function<std::string()>& read, int lines) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (countLines(read()) >= lines) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(Interruption, RealSignalsFromOutside) {
    // A long run of a larger lattice: SIGTERM from outside ends it with 143
    // and complete files; a second SIGINT while it winds down ends it at once
    // by the signal, leaving whole swaps behind.
    writeFile("model.txt",
              "declare\nDIMENSION = 2D: 30x30\nVOLUME = 1\nSUBSTRATES\nNSUB\nCONCENTRATION = 0.02\nEND NSUB\n"
              "end substrates\nDIFFUSION = 0.1\nPOPULATION = 1\nSIZE = 1e6\nINCREASER = LIEBIG\n"
              "GENE_N = 1; allele_values: 0.5; allele_concentrations: 1\nend pop\nend declare\nITERATE = 100000\n");
    const auto popSizes = [this] { return readFile("popSize.txt"); };

    pid_t run = startRun(dir(), {"model.txt"});
    ASSERT_TRUE(waitForLines(popSizes, 2));
    ::kill(run, SIGTERM);
    int raw = 0;
    ::waitpid(run, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
    const auto manifest = nlohmann::json::parse(readFile("run.json"));
    EXPECT_EQ(manifest["status"], "interrupted");
    const int iterations = manifest["iterations"];
    EXPECT_EQ(countLines(readFile("popSize.txt")), iterations + 1);

    run = startRun(dir(), {"model.txt"});
    ASSERT_TRUE(waitForLines(popSizes, 2));
    ::kill(run, SIGINT);
    ::kill(run, SIGINT);
    ::waitpid(run, &raw, 0);
    // Either the second signal came while the run wound down and ended it
    // by the signal, or the run had finished winding down already.
    if (WIFSIGNALED(raw)) {
        EXPECT_EQ(WTERMSIG(raw), SIGINT);
    } else {
        EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGINT);
    }
    // Whatever reached popSize.txt is whole lines.
    const std::string written = readFile("popSize.txt");
    EXPECT_TRUE(written.empty() || written.back() == '\n');
}

} // namespace
