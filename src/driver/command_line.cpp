/*
 * Turns the program's arguments into checked options, or into an exit status once a message has
 * been written. CLI11 first binds most values as plain text; parseCommandLine then converts them
 * with the small parsers here and stops at the first mistake. Conflicts with --resume are looked
 * for last, after the single values have passed. The same option table serves parsing and the help
 * text, so the two cannot drift apart.
 */
#include "driver/command_line.h"

#include "driver/thread_count.h"
#include "driver/usage.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

const char* const kDescription =
    "Runs the model script SCRIPT (default \"test3D.txt\"). MODELTYPE selects how populations are\n"
    "represented: 2 (default) allele spectra, 1 explicit genotypes (monomorph model).";

// A whole non-negative number of 64 bits, nothing else.
std::optional<uint64_t> parseSeed(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no sign for an unsigned type, so " 7", "+7" and "-1"
    // fail. "12x" stops before the x and is refused because stop is not end; 18446744073709551616
    // is one too large and sets error.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

int parseModelType(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // No digits were read, as with "abc". Text after the digits is not looked at: "2abc" gives 2.
    if (end == text) return 0;
    // Out-of-range numbers are clamped rather than wrapped.
    if (value > INT_MAX) return INT_MAX;
    // Where long is wider than int, 3000000000 becomes INT_MAX through these tests. Where both
    // have 32 bits, strtol has already clamped the value and the tests never hold.
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// The values of the options as written, before they are checked.
struct RawOptions {
    // Kept as text so that this file does the conversion and words the messages.
    std::string modelType, outputDir, pluginDir, seed, output, threads, resume, checkpointEvery;
};

// Every option of the program, bound to `options` and `raw`.
void describeOptions(CLI::App& app, ProgramOptions& options, RawOptions& raw, const std::string& installedDocs) {
    // The app keeps references to `options` and `raw` and fills them during parse, so both must
    // outlive it; the callers declare them before the app.
    app.footer(usageFooter(installedDocs));
    app.set_version_flag("--version", std::string("microcosm ") + MICROCOSM_VERSION, "Print the version and exit");
    app.add_option("SCRIPT", options.script, "The model script (default test3D.txt)");
    app.add_option("MODELTYPE", raw.modelType, "2 (default) allele spectra, 1 explicit genotypes");
    app.add_option("-o,--output-dir", raw.outputDir, "Write everything the run writes into DIR (created with its parents)")
        ->type_name("DIR");
    app.add_option("--plugin-dir", raw.pluginDir, "Look for plug-in libraries in DIR/trophic and DIR/synthesis")
        ->type_name("DIR");
    // One value for each --set, with extra arguments off, keeps the option from swallowing what
    // follows: in "--set A=1 model.txt" the second word is still SCRIPT. TakeAll collects the
    // values of repeated --set options.
    app.add_option("--set", options.overrides,
                   "Override a declaration as if the script said it: KEY=VALUE for a top-level key,\n"
                   "BLOCK.KEY=VALUE for a key of the population, phage or substrate block with that\n"
                   "name or number (repeatable)")
        ->type_name("KEY=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--seed", raw.seed, "Seed of the run's random numbers, as RANDOM_SEED (wins over the script)")
        ->type_name("N");
    app.add_option("--threads", raw.threads,
                   "Threads that step the cells (default: the processors the run may use, or\n"
                   "SLURM_CPUS_PER_TASK, or OMP_NUM_THREADS); the results do not depend on it")
        ->type_name("N");
    app.add_flag("--check", options.check,
                 "Read the script, apply the overrides, build the model, report what would run and exit");
    app.add_option("--output", raw.output,
                   "How the values of every cell are written: text (default) two files per cell and\n"
                   "the biographies; netcdf one file run.nc")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "netcdf"}));
    app.add_flag("-q,--quiet", options.quiet, "No progress line and no \"swapping history\" lines");
    app.add_option("--checkpoint-every", raw.checkpointEvery,
                   "Write a checkpoint (checkpoint.bin) at the first iteration after every DURATION\n"
                   "(90s, 30m, 2h or seconds; 0: only when a signal ends the run)")
        ->type_name("DURATION");
    app.add_option("--resume", raw.resume,
                   "Go on from the checkpoint in DIR, the directory of an interrupted run; the script,\n"
                   "model type, overrides, seed and output format are those of that run")
        ->type_name("DIR");
}

} // namespace

std::string helpText(const std::string& installedDocs) {
    // Nothing is parsed here; both structs exist only because the options must be bound to
    // something.
    ProgramOptions options;
    RawOptions raw;
    CLI::App app{kDescription, "microcosm"};
    describeOptions(app, options, raw, installedDocs);
    return app.help();
}

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    ProgramOptions options;
    RawOptions raw;
    CLI::App app{kDescription, "microcosm"};
    describeOptions(app, options, raw, installedDocumentation());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here too, with status 0.
        CommandLine result;
        // CLI11 prints the help, version or error text itself. Its many non-zero codes are folded
        // into kExitScriptStop, and `options` stays empty, which tells the caller not to run.
        result.exitStatus = app.exit(error, out, err) == 0 ? kExitCompleted : kExitScriptStop;
        return result;
    }

    CommandLine result;
    if (!raw.modelType.empty()) options.modelType = parseModelType(raw.modelType.c_str());
    if (!raw.outputDir.empty()) options.outputDir = raw.outputDir;
    if (!raw.pluginDir.empty()) options.pluginDir = raw.pluginDir;
    // Text is the default and the IsMember check has already refused other words, so only netcdf
    // needs a test.
    if (raw.output == "netcdf") options.output = OutputFormat::NetCdf;
    for (const std::string& item : options.overrides) {
        // Only the presence of "=" is checked here, not whether the key exists.
        if (item.find('=') == std::string::npos) {
            err << "--set " << item << ": expected KEY=VALUE or BLOCK.KEY=VALUE" << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    // The count, not an empty text, decides whether the option was given; an empty seed is
    // therefore refused instead of being taken for no seed.
    if (app.count("--seed") > 0) {
        options.seed = parseSeed(raw.seed);
        if (!options.seed) {
            err << "--seed " << raw.seed << ": the seed must be a whole number from 0 to 18446744073709551615"
                << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    if (app.count("--checkpoint-every") > 0) {
        options.checkpointEvery = parseDuration(raw.checkpointEvery);
        // This tests whether a duration was read, not whether it is zero: "0" gives zero seconds
        // and passes.
        if (!options.checkpointEvery) {
            err << "--checkpoint-every " << raw.checkpointEvery
                << ": expected a duration such as 90s, 30m or 2h (0: only when a signal ends the run)" << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    if (app.count("--threads") > 0) {
        options.threads = parseThreadCount(raw.threads);
        if (!options.threads) {
            err << "--threads " << raw.threads << ": the number of threads must be a whole number from 1 on"
                << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    if (app.count("--resume") > 0) {
        // The run goes on as it was started: nothing may start it otherwise.
        for (const char* started : {"MODELTYPE", "--output-dir", "--set", "--seed", "--check", "--output"}) {
            // The first name in the list's order is reported, whatever the order on the command
            // line. Options left out of the list, such as --threads, --plugin-dir and --quiet, may
            // accompany --resume.
            if (app.count(started) == 0) continue;
            err << "--resume " << raw.resume << ": " << started
                << " cannot be given; the run goes on as it was started" << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
        options.resume = true;
        options.resumeDir = raw.resume;
        // Without a script, the one the run was started with.
        if (app.count("SCRIPT") == 0) options.script.clear();
    }
    // Reached only when every check has passed, so filled options always come with kExitCompleted.
    result.options = std::move(options);
    return result;
}

std::optional<std::chrono::seconds> parseDuration(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc()) return std::nullopt;
    uint64_t unit = 1;
    if (stop != end) {
        // At most one character may follow the digits, so "2hr" and "1h30m" give nothing.
        if (stop + 1 != end) return std::nullopt;
        switch (*stop) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        default: return std::nullopt;
        }
    }
    // Ten years at most: anything longer means never.
    constexpr uint64_t kLongest = 10ull * 365 * 24 * 3600;
    // Dividing the limit instead of multiplying the value avoids overflow. The limit is 315360000
    // seconds, which makes 87600 hours: "87600h" passes and "87601h" gives nothing.
    if (value > kLongest / unit) return std::nullopt;
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(value * unit));
}
