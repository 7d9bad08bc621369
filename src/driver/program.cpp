#include "driver/program.h"

#include "driver/command_line.h"
#include "driver/orv_processor.h"
#include "driver/overrides.h"
#include "driver/run_manifest.h"
#include "driver/script_loader.h"
#include "strategies/plugin_parameters.h"
#include "strategies/strategy_registries.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The script's bytes, or the reason they cannot be read (exit status 1).
struct ScriptFile {
    std::string bytes;
    std::string problem;
};

// Messages name the script as the command line did.
ScriptFile readScriptFile(const fs::path& path, const std::string& name) {
    ScriptFile file;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        file.problem = "Script error: " + name + " is a directory, not a script file";
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        file.problem = "Script error: cannot read " + name + ": " + std::strerror(errno);
        return file;
    }
    std::ostringstream text;
    text << in.rdbuf();
    file.bytes = text.str();
    return file;
}

// A seed for a run given none, from the clock; it is recorded so that the run
// can be repeated with --seed.
uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

const char* statusName(RunOutcome outcome) {
    return outcome == RunOutcome::Finished ? "completed" : "stopped";
}

int exitStatus(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::Finished:
    case RunOutcome::Checked: return kExitCompleted;
    case RunOutcome::NoDeclare: return kExitFileError;
    case RunOutcome::StoppedAtLine: break;
    }
    return kExitScriptStop;
}

void printElapsed(std::chrono::steady_clock::time_point start) {
    long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
    std::cout << std::flush;
    std::printf("Time elapsed: %ld sec\n", elapsed);
    std::fflush(stdout);
}

} // namespace

int runProgram(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    const ProgramOptions& options = *commandLine.options;

    auto start = std::chrono::steady_clock::now();
    // Paths given on the command line are relative to the directory the
    // program was started in, also when the run works in another one.
    std::error_code error;
    const fs::path startDirectory = fs::current_path(error);
    const fs::path scriptPath = fs::absolute(options.script, error);
    const fs::path pluginRoot =
        options.pluginDir ? fs::absolute(*options.pluginDir, error) : startDirectory / "plugin";

    const ScriptFile script = readScriptFile(scriptPath, options.script);
    if (!script.problem.empty()) {
        std::cerr << script.problem << std::endl;
        printElapsed(start);
        return kExitFileError;
    }
    // Overrides rewrite the script's lines before anything is read or built.
    std::vector<std::string> lines = splitScriptLines(script.bytes);
    const OverriddenScript overridden = applyOverrides(lines, options.overrides);
    if (overridden.error) {
        std::cerr << *overridden.error << std::endl;
        printElapsed(start);
        return kExitScriptStop;
    }

    if (options.outputDir) {
        const fs::path& directory = *options.outputDir;
        fs::create_directories(directory, error);
        if (error || ::chdir(directory.c_str()) != 0) {
            const std::string reason = error ? error.message() : std::strerror(errno);
            std::cerr << "Cannot use the output directory " << directory.string() << ": " << reason << std::endl;
            printElapsed(start);
            return kExitFileError;
        }
    }

    // Plug-in libraries are looked for now, before any script line is read.
    fillStrategyRegistries(pluginRoot);
    OrvProcessor3D processor;
    // Plug-ins read the parameters of this run.
    publishParametersToPlugins(&processor.parameters);
    processor.parameters.modelType = options.modelType;
    processor.options.seed = options.seed;
    processor.options.clockSeed = clockSeed();
    processor.options.overrides = options.overrides;
    processor.options.overrideLines = overridden.writtenLines;
    processor.options.quiet = options.quiet;
    processor.lines = std::move(lines);
    if (options.check) {
        processor.options.checkOnly = true;
        const RunOutcome outcome = processor.runScript();
        return outcome == RunOutcome::Checked ? kExitCompleted : exitStatus(outcome);
    }

    RunManifest manifest;
    for (int i = 0; i < argc; ++i) manifest.commandLine.emplace_back(argv[i]);
    manifest.scriptPath = scriptPath.string();
    manifest.scriptSha256 = sha256Hex(script.bytes);
    manifest.overrides = options.overrides;
    manifest.modelType = options.modelType;
    manifest.startTime = utcTimestamp();
    if (auto problem = writeManifest("run.json", manifest)) {
        std::cerr << "Cannot write the run manifest " << *problem << std::endl;
        printElapsed(start);
        return kExitFileError;
    }

    const RunOutcome outcome = processor.runScript();

    manifest.seed = processor.runSeed();
    manifest.endTime = utcTimestamp();
    manifest.status = statusName(outcome);
    manifest.iterations = processor.iterationsDone();
    manifest.stopMessage = processor.stopMessage;
    int status = exitStatus(outcome);
    if (auto problem = writeManifest("run.json", manifest)) {
        std::cerr << "Cannot write the run manifest " << *problem << std::endl;
        status = kExitFileError;
    }
    printElapsed(start);
    return status;
}
