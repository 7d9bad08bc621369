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
#include <map>
#include <optional>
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

// What the run is made of once the command line has been checked: the
// script's bytes and its lines with the overrides applied, and the places
// named relative to the directory the program was started in.
struct PreparedRun {
    fs::path scriptPath;
    fs::path pluginRoot;
    std::string scriptBytes;
    std::vector<std::string> lines;
    std::map<std::size_t, std::string> overrideLines;
};

// Reads the script, applies the overrides and enters the output directory;
// on failure says why and gives the exit status.
std::optional<int> prepareRun(const ProgramOptions& options, PreparedRun& run) {
    std::error_code error;
    run.scriptPath = fs::absolute(options.script, error);
    run.pluginRoot = options.pluginDir ? fs::absolute(*options.pluginDir, error) : fs::current_path(error) / "plugin";

    const ScriptFile script = readScriptFile(run.scriptPath, options.script);
    if (!script.problem.empty()) {
        std::cerr << script.problem << std::endl;
        return kExitFileError;
    }
    run.scriptBytes = script.bytes;
    // Overrides rewrite the script's lines before anything is read or built.
    run.lines = splitScriptLines(script.bytes);
    OverriddenScript overridden = applyOverrides(run.lines, options.overrides);
    if (overridden.error) {
        std::cerr << *overridden.error << std::endl;
        return kExitScriptStop;
    }
    run.overrideLines = std::move(overridden.writtenLines);

    if (options.outputDir) {
        const fs::path& directory = *options.outputDir;
        fs::create_directories(directory, error);
        if (error || ::chdir(directory.c_str()) != 0) {
            const std::string reason = error ? error.message() : std::strerror(errno);
            std::cerr << "Cannot use the output directory " << directory.string() << ": " << reason << std::endl;
            return kExitFileError;
        }
    }
    return std::nullopt;
}

void configure(OrvProcessor3D& processor, const ProgramOptions& options, PreparedRun& run) {
    processor.parameters.modelType = options.modelType;
    processor.options.seed = options.seed;
    processor.options.clockSeed = clockSeed();
    processor.options.overrides = options.overrides;
    processor.options.overrideLines = std::move(run.overrideLines);
    processor.options.quiet = options.quiet;
    processor.options.checkOnly = options.check;
    processor.options.output = options.output;
    processor.options.scriptText = run.scriptBytes;
    processor.lines = std::move(run.lines);
}

// Runs the script between the two writes of the manifest.
int runWithManifest(OrvProcessor3D& processor, int argc, char** argv, const ProgramOptions& options,
                    const PreparedRun& run) {
    RunManifest manifest;
    for (int i = 0; i < argc; ++i) manifest.commandLine.emplace_back(argv[i]);
    manifest.scriptPath = run.scriptPath.string();
    manifest.scriptSha256 = sha256Hex(run.scriptBytes);
    manifest.overrides = options.overrides;
    manifest.modelType = options.modelType;
    if (options.output == OutputFormat::NetCdf) manifest.output = "netcdf";
    manifest.startTime = utcTimestamp();
    if (auto problem = writeManifest("run.json", manifest)) {
        std::cerr << "Cannot write the run manifest " << *problem << std::endl;
        return kExitFileError;
    }

    const RunOutcome outcome = processor.runScript();

    manifest.seed = processor.runSeed();
    manifest.endTime = utcTimestamp();
    manifest.status = statusName(outcome);
    manifest.iterations = processor.iterationsDone();
    manifest.stopMessage = processor.stopMessage;
    if (auto problem = writeManifest("run.json", manifest)) {
        std::cerr << "Cannot write the run manifest " << *problem << std::endl;
        return kExitFileError;
    }
    return exitStatus(outcome);
}

} // namespace

int runProgram(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    const ProgramOptions& options = *commandLine.options;

    const auto start = std::chrono::steady_clock::now();
    PreparedRun run;
    if (const std::optional<int> failed = prepareRun(options, run)) {
        printElapsed(start);
        return *failed;
    }
    // Plug-in libraries are looked for now, before any script line is read.
    fillStrategyRegistries(run.pluginRoot);
    OrvProcessor3D processor;
    // Plug-ins read the parameters of this run.
    publishParametersToPlugins(&processor.parameters);
    configure(processor, options, run);
    // A check writes nothing, not even the manifest or the elapsed time.
    if (options.check) return exitStatus(processor.runScript());

    const int status = runWithManifest(processor, argc, argv, options, run);
    printElapsed(start);
    return status;
}
