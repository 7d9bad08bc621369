/*
 * Composes the closing part of the help text and finds the documentation it should point to. The
 * directory found, or an empty string, selects between the wording for an installed program and
 * the one for a source tree. The lookup goes through /proc, so it relies on Linux; a failure there
 * gives the empty string and hence the source tree wording.
 */
#include "driver/usage.h"

#include <filesystem>
#include <system_error>

// Where the documentation lies relative to the directory of the installed
// executable; the build derives it from the installation layout.
#ifndef MICROCOSM_DOCDIR_FROM_BINDIR
#define MICROCOSM_DOCDIR_FROM_BINDIR "../share/doc/microcosm"
#endif

std::string usageFooter(const std::string& installedDocs) {
    std::string text =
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
        "  128+N  signal N (SIGINT, SIGTERM, SIGUSR1) ended the run after a checkpoint; see --resume\n"
        "While ITERATE and S_ITERATE run, a terminal shows their progress on one line (not with --quiet).\n"
        "\n";
    // Only the heading differs here: the names listed after it are relative, so they hold under
    // either directory.
    text += installedDocs.empty() ? "Documentation (in the source tree):\n"
                                  : "Documentation (in " + installedDocs + "):\n";
    text += "  docs/first-model.md          a first model, step by step\n"
            "  docs/script-language.md      every declaration, block and command\n"
            "  docs/output-files.md         every file a run writes\n"
            "  docs/running-many-models.md  output directories, overrides, seeds, checks and manifests\n"
            "  docs/checkpoints.md          signals, checkpoints, resuming, schedulers' time limits\n"
            "  docs/plugins.md              writing trophic and synthesis strategy plug-ins\n";
    if (installedDocs.empty()) {
        text += "Examples: examples/README.md lists one model per capability, run with\n"
                "  ./scripts/run examples/NAME.txt [MODELTYPE]\n"
                "Figures of a run: tools/microcosm-plot RUN_DIR [--script SCRIPT] [--log]";
    } else {
        // Installed, the examples are run by hand: the script and the files of
        // its NAME.inputs directory go into the directory the run writes to.
        text += "Examples: examples/README.md lists one model per capability; copy one, with\n"
                "the files of its NAME.inputs/ directory if it has one, into an empty\n"
                "directory and run there\n"
                "  microcosm NAME.txt [MODELTYPE]\n"
                "Figures of a run: microcosm-plot RUN_DIR [--script SCRIPT] [--log]";
    }
    // Both branches end without a line feed, so ending the last line is left to the caller.
    return text;
}

std::string installedDocumentation() {
    namespace fs = std::filesystem;
    // Passing an error code keeps the filesystem calls below from throwing on a failed lookup, so
    // help can still be printed.
    std::error_code error;
    // The link gives the executable's real location, whatever the working directory or the name it
    // was started by.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    // With the default path, /usr/bin/microcosm gives /usr/bin/../share/doc/microcosm, which is
    // folded to /usr/share/doc/microcosm by text alone.
    const fs::path docs = (program.parent_path() / MICROCOSM_DOCDIR_FROM_BINDIR).lexically_normal();
    // The docs/ sub-directory tells an installation from a directory that only
    // happens to sit at that place.
    if (!fs::is_directory(docs / "docs", error)) return {};
    return docs.string();
}
