#pragma once

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "history/history_output.h"

// Exit statuses of the program.
inline constexpr int kExitCompleted = 0;   // the script ran to its end (or --check found it sound)
inline constexpr int kExitFileError = 1;   // a file could not be read or written
inline constexpr int kExitScriptStop = 2;  // a script line, an override or the command line stopped the run

// What the command line asks for.
struct ProgramOptions {
    std::string script = "test3D.txt";
    int modelType = 2;
    // Where the run writes; the working directory when absent.
    std::optional<std::filesystem::path> outputDir;
    // Where plug-in libraries are looked for (its "trophic" and "synthesis"
    // subdirectories); "plugin" below the working directory when absent.
    std::optional<std::filesystem::path> pluginDir;
    // KEY=VALUE or BLOCK.KEY=VALUE, in the order given.
    std::vector<std::string> overrides;
    std::optional<uint64_t> seed;
    // --threads: how many threads step the cells (absent: chosen from the
    // machine and the environment).
    std::optional<int> threads;
    bool check = false;
    bool quiet = false;
    // --output: text files per cell (default) or one NetCDF file.
    OutputFormat output = OutputFormat::Text;
    // Keep what an earlier run wrote into the directory (a run that goes on
    // from where an earlier one stopped).
    bool resume = false;
    // --resume DIR: go on from the checkpoint in DIR (the run's directory).
    std::optional<std::filesystem::path> resumeDir;
    // --checkpoint-every: the period of checkpoints (0: only on signals).
    std::optional<std::chrono::seconds> checkpointEvery;
    // The clock's seed of the run a resumed run goes on from.
    std::optional<uint64_t> clockSeed;
};

// The outcome of reading the command line: either options to run with, or an
// exit status (after --help, --version or a mistake, whose message has been
// written).
struct CommandLine {
    std::optional<ProgramOptions> options;
    int exitStatus = kExitCompleted;
};

// What --help prints, naming the documents in `installedDocs` (empty: in the
// source tree).
std::string helpText(const std::string& installedDocs);

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The model type argument, read like "%d": leading blanks, an optional sign and
// decimal digits; a text that does not start with a number gives 0.
int parseModelType(const char* text);

// A duration of the command line: a whole number with an optional unit, s
// (the default), m or h: "90", "90s", "30m", "2h". None for anything else.
std::optional<std::chrono::seconds> parseDuration(const std::string& text);
