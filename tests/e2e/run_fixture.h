#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Runs the real microcosm binary in a fresh scratch directory and collects
// what it wrote: exit status, standard output, standard error, and any file.
class RunFixture : public ::testing::Test {
protected:
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("microcosm-e2e-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(dir_);
    }

    const std::filesystem::path& dir() const { return dir_; }

    void writeFile(const std::string& name, const std::string& text) const {
        std::filesystem::path path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string readFile(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The run's log without the lines that differ from run to run: the seed
    // drawn from the clock, the number of threads (which follows the
    // machine), and the note on the outputs of an earlier run in the same
    // directory that the run removed.
    std::string runLog() const {
        std::string text = readFile("log.txt");
        for (const std::string start : {"Random seed ", "Threads: ", "Removed the outputs of an earlier run:"}) {
            for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
                const std::size_t end = text.find('\n', at);
                if (at == 0 || text[at - 1] == '\n')
                    text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
                else
                    at += start.size();
            }
        }
        return text;
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

    // Runs the binary with the given arguments inside the scratch directory.
    Result run(const std::vector<std::string>& args = {}) const {
        std::string command = "cd '" + dir_.string() + "' && '" MICROCOSM_BINARY "'";
        for (const auto& arg : args) command += " '" + arg + "'";
        command += " >stdout.capture 2>stderr.capture </dev/null";
        Result result;
        int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile("stdout.capture");
        result.err = readFile("stderr.capture");
        return result;
    }

    // A run that would hang fails the test instead of the whole suite.
    Result runBounded(const std::vector<std::string>& args, int seconds = 60) const {
        std::string command = "cd '" + dir().string() + "' && timeout " + std::to_string(seconds) + " '" MICROCOSM_BINARY "'";
        for (const auto& arg : args) command += " '" + arg + "'";
        command += " >stdout.capture 2>stderr.capture </dev/null";
        Result result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readFile("stdout.capture");
        result.err = readFile("stderr.capture");
        return result;
    }

    // Writes the script and runs it.
    Result runScript(const std::string& script, const std::vector<std::string>& extraArgs = {}) const {
        writeFile("model.txt", script);
        std::vector<std::string> args{"model.txt"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        return run(args);
    }

private:
    std::filesystem::path dir_;
};

// The message of a run that a script line stopped.
inline std::string stopped(int line, const std::string& text, const std::string& reason) {
    return "Run stopped at script line " + std::to_string(line) + " \"" + text + "\": " + reason + "\n";
}
