#include "driver/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cstdlib>

namespace {

const char* const kDescription =
    "Runs the model script SCRIPT (default \"test3D.txt\"). MODELTYPE selects how populations are\n"
    "represented: 2 (default) allele spectra, 1 explicit genotypes (monomorph model).";

const char* const kFooter =
    "The run writes \"log.txt\", \"run.json\", the statistics files (\"popSize.txt\", \"dump.substr.txt\",\n"
    "\"events.txt\", \"popCodes.txt\") and the directory \"statistics/\" into the output directory (the\n"
    "working directory without --output-dir); files the script names (mutation schedules, landscapes)\n"
    "are read there too. Plug-in strategies are loaded from \"plugin/trophic\" and \"plugin/synthesis\"\n"
    "below the working directory, or below --plugin-dir.\n"
    "\n"
    "Exit status:\n"
    "  0    the script ran to its end (with --check: the script is sound)\n"
    "  1    a file could not be read or written: the script, the output directory or an output file\n"
    "  2    a script line, an override or the command line stopped the run\n"
    "While ITERATE and S_ITERATE run, a terminal shows their progress on one line (not with --quiet).\n"
    "\n"
    "Documentation (in the source tree):\n"
    "  docs/first-model.md          a first model, step by step\n"
    "  docs/script-language.md      every declaration, block and command\n"
    "  docs/output-files.md         every file a run writes\n"
    "  docs/running-many-models.md  output directories, overrides, seeds, checks and manifests\n"
    "  docs/plugins.md              writing trophic and synthesis strategy plug-ins\n"
    "Examples: examples/README.md lists one model per capability, run with\n"
    "  ./scripts/run examples/NAME.txt [MODELTYPE]\n"
    "Figures of a run: tools/microcosm-plot RUN_DIR [--script SCRIPT] [--log]";

// A whole non-negative number of 64 bits, nothing else.
std::optional<uint64_t> parseSeed(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

int parseModelType(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text) return 0;
    // Out-of-range numbers are clamped rather than wrapped.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    ProgramOptions options;
    std::string modelType;
    std::string outputDir, pluginDir, seed;

    CLI::App app{kDescription, "microcosm"};
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("microcosm ") + MICROCOSM_VERSION, "Print the version and exit");
    app.add_option("SCRIPT", options.script, "The model script (default test3D.txt)");
    app.add_option("MODELTYPE", modelType, "2 (default) allele spectra, 1 explicit genotypes");
    app.add_option("-o,--output-dir", outputDir, "Write everything the run writes into DIR (created with its parents)")
        ->type_name("DIR");
    app.add_option("--plugin-dir", pluginDir, "Look for plug-in libraries in DIR/trophic and DIR/synthesis")
        ->type_name("DIR");
    app.add_option("--set", options.overrides,
                   "Override a declaration as if the script said it: KEY=VALUE for a top-level key,\n"
                   "BLOCK.KEY=VALUE for a key of the population, phage or substrate block with that\n"
                   "name or number (repeatable)")
        ->type_name("KEY=VALUE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--seed", seed, "Seed of the run's random numbers, as RANDOM_SEED (wins over the script)")
        ->type_name("N");
    app.add_flag("--check", options.check,
                 "Read the script, apply the overrides, build the model, report what would run and exit");
    app.add_flag("-q,--quiet", options.quiet, "No progress line and no \"swapping history\" lines");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end here too, with status 0.
        CommandLine result;
        result.exitStatus = app.exit(error, out, err) == 0 ? kExitCompleted : kExitScriptStop;
        return result;
    }

    CommandLine result;
    if (!modelType.empty()) options.modelType = parseModelType(modelType.c_str());
    if (!outputDir.empty()) options.outputDir = outputDir;
    if (!pluginDir.empty()) options.pluginDir = pluginDir;
    for (const std::string& item : options.overrides) {
        if (item.find('=') == std::string::npos) {
            err << "--set " << item << ": expected KEY=VALUE or BLOCK.KEY=VALUE" << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    if (!seed.empty() || app.count("--seed") > 0) {
        options.seed = parseSeed(seed);
        if (!options.seed) {
            err << "--seed " << seed << ": the seed must be a whole number from 0 to 18446744073709551615"
                << std::endl;
            result.exitStatus = kExitScriptStop;
            return result;
        }
    }
    result.options = std::move(options);
    return result;
}
