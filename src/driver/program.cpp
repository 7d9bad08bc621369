#include "driver/program.h"

#include "core/utc_time.h"
#include "driver/checkpoint_file.h"
#include "driver/command_line.h"
#include "driver/interruption.h"
#include "driver/orv_processor.h"
#include "driver/overrides.h"
#include "driver/run_directory.h"
#include "driver/run_manifest.h"
#include "driver/script_loader.h"
#include "driver/thread_count.h"
#include "history/netcdf_library.h"
#include "history/statistics_paths.h"
#include "strategies/plugin_parameters.h"
#include "strategies/strategy_registries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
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

// A script is a text of modest length; anything larger is no script
// (a device, a data file named by mistake) and is refused before it is read.
constexpr std::uintmax_t kMaxScriptBytes = 256u * 1024u * 1024u;

// Messages name the script as the command line did.
ScriptFile readScriptFile(const fs::path& path, const std::string& name) {
    ScriptFile file;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        file.problem = "Script error: " + name + " is a directory, not a script file";
        return file;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            file.problem = "Script error: " + name + " is not a regular file";
            return file;
        }
        if (static_cast<std::uintmax_t>(status.st_size) > kMaxScriptBytes) {
            file.problem = "Script error: " + name + " holds " + std::to_string(status.st_size) +
                           " bytes; a script may hold at most 256 MiB";
            return file;
        }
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
    if (outcome == RunOutcome::Interrupted) return "interrupted";
    return outcome == RunOutcome::Finished ? "completed" : "stopped";
}

// A run ended by a signal reports it like a process the signal killed.
int exitStatus(RunOutcome outcome, int signal = 0) {
    switch (outcome) {
    case RunOutcome::Interrupted: return 128 + signal;
    case RunOutcome::Finished:
    case RunOutcome::Checked: return kExitCompleted;
    case RunOutcome::NoDeclare:
    case RunOutcome::OutputFailed: return kExitFileError;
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
    // Held for the whole run: no other run writes into its directory.
    RunDirectoryLock lock;
    // What preparing the run did to the directory, for the log.
    std::vector<std::string> notes;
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
    // A check writes nothing and so needs the directory for nobody else.
    if (options.check) return std::nullopt;
    const std::string shownName = options.outputDir ? options.outputDir->string() : fs::current_path(error).string();
    if (std::optional<std::string> refused = run.lock.acquire(shownName)) {
        std::cerr << *refused << std::endl;
        return kExitFileError;
    }
    // What an earlier run left would mix with this run's files; a resumed
    // run keeps it.
    if (!options.resume) {
        EarlierOutputs earlier = removeEarlierOutputs({run.scriptPath, run.pluginRoot});
        if (earlier.problem) {
            std::cerr << *earlier.problem << std::endl;
            return kExitFileError;
        }
        if (!earlier.removed.empty()) {
            std::string note = "Removed the outputs of an earlier run:";
            for (const std::string& name : earlier.removed) note += " " + name;
            run.notes.push_back(std::move(note));
        }
    }
    return std::nullopt;
}

// --resume: reads the checkpoint and checks it, its script and the run's
// files before anything in the directory changes; on success the options
// are those the run was started with, the working directory is the run's.
std::optional<int> prepareResume(ProgramOptions& options, std::string& state) {
    const fs::path path = *options.resumeDir / kCheckpointFile;
    const auto refuse = [&path](const std::string& reason) {
        std::cerr << "Cannot resume from the checkpoint " << path.string() << ": " << reason << std::endl;
        return kExitFileError;
    };
    CheckpointContents checkpoint = readCheckpointFile(path.string());
    if (checkpoint.refusal) return refuse(*checkpoint.refusal);
    const CheckpointRun& started = checkpoint.run;
    std::error_code error;
    const fs::path scriptPath = options.script.empty() ? fs::path(started.scriptPath) : fs::absolute(options.script, error);
    const ScriptFile script = readScriptFile(scriptPath, scriptPath.string());
    if (!script.problem.empty()) return refuse(script.problem);
    if (sha256Hex(script.bytes) != started.scriptSha256)
        return refuse("it was written by a run of another script (" + scriptPath.string() +
                      " is not the script the run was started with)");
    if (::chdir(options.resumeDir->c_str()) != 0) return refuse(std::strerror(errno));
    try {
        if (std::optional<std::string> problem = checkOutputs(outputRecordsOf(checkpoint.body)))
            return refuse(*problem);
        if (started.netcdf && !fs::is_regular_file(statistics_paths::kRunNetcdfFile, error))
            return refuse(std::string("the run's file ") + statistics_paths::kRunNetcdfFile + " is gone");
        if (started.netcdf && !netcdf().missing.empty()) return refuse(netcdf().missing);
    } catch (const std::exception&) {
        return refuse("it is damaged (its contents cannot be read)");
    }
    options.outputDir.reset();
    options.script = scriptPath.string();
    options.modelType = started.modelType;
    options.overrides = started.overrides;
    options.seed = started.seed;
    options.output = started.netcdf ? OutputFormat::NetCdf : OutputFormat::Text;
    options.quiet = options.quiet || started.quiet;
    options.clockSeed = started.clockSeed;
    state = std::move(checkpoint.body);
    return std::nullopt;
}

void configure(OrvProcessor3D& processor, const ProgramOptions& options, PreparedRun& run) {
    processor.parameters.modelType = options.modelType;
    processor.options.seed = options.seed;
    processor.options.clockSeed = options.clockSeed ? *options.clockSeed : clockSeed();
    processor.options.overrides = options.overrides;
    processor.options.overrideLines = std::move(run.overrideLines);
    processor.options.quiet = options.quiet;
    processor.threads = options.threads.value_or(defaultThreadCount());
    processor.options.checkOnly = options.check;
    processor.options.output = options.output;
    processor.options.scriptText = run.scriptBytes;
    processor.options.notes = std::move(run.notes);
    processor.options.testHooks = TestHooks::fromEnvironment();
    processor.options.checkpointEvery = options.checkpointEvery;
    CheckpointRun& started = processor.options.checkpointRun;
    started.scriptPath = run.scriptPath.string();
    started.scriptSha256 = sha256Hex(run.scriptBytes);
    started.modelType = options.modelType;
    started.overrides = options.overrides;
    started.seed = options.seed;
    started.clockSeed = processor.options.clockSeed;
    started.netcdf = options.output == OutputFormat::NetCdf;
    started.quiet = options.quiet;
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
    manifest.threads = processor.threads;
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
    return exitStatus(outcome, processor.interruptedBy);
}

} // namespace

int runProgram(int argc, char** argv) {
    // A run's product is its files: a closed standard output (a pipe into
    // "head", a terminal that went away) must not end it.
    std::signal(SIGPIPE, SIG_IGN);
    CommandLine commandLine = parseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    ProgramOptions& options = *commandLine.options;
    // Found out now rather than at the first swap, hours into the run.
    if (options.output == OutputFormat::NetCdf && !netcdf().missing.empty()) {
        std::cerr << "--output netcdf: " << netcdf().missing << std::endl;
        return kExitFileError;
    }

    const auto start = std::chrono::steady_clock::now();
    std::string resumeState;
    if (options.resume && options.resumeDir) {
        if (const std::optional<int> refused = prepareResume(options, resumeState)) {
            printElapsed(start);
            return *refused;
        }
    }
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
    if (options.resume && options.resumeDir) processor.options.resumeState = std::move(resumeState);
    // A check writes nothing, not even the manifest or the elapsed time.
    if (options.check) return exitStatus(processor.runScript());
    installInterruptionHandlers();

    const int status = runWithManifest(processor, argc, argv, options, run);
    printElapsed(start);
    processor.leaveLatticeToExit();
    return status;
}
