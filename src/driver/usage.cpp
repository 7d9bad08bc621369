#include "driver/usage.h"

#include <filesystem>
#include <system_error>

// Where the documentation lies relative to the directory of the installed
// executable; the build derives it from the installation layout.
#ifndef MICROCOSM_DOCDIR_FROM_BINDIR
#define MICROCOSM_DOCDIR_FROM_BINDIR "../share/doc/microcosm"
#endif

void printUsage(std::ostream& out, const std::string& installedDocs) {
    out << "Usage: microcosm [SCRIPT [MODELTYPE]]\n"
           "\n"
           "Runs the model script SCRIPT (default \"test3D.txt\") in the current directory.\n"
           "MODELTYPE selects how populations are represented: 2 (default) allele spectra,\n"
           "1 explicit genotypes (monomorph model).\n"
           "\n"
           "The run writes its messages to \"log.txt\", statistics files (\"popSize.txt\",\n"
           "\"dump.substr.txt\", \"events.txt\", \"popCodes.txt\") and the directory\n"
           "\"statistics/\", all in the current directory. Plug-in strategies are loaded\n"
           "from \"plugin/trophic\" and \"plugin/synthesis\".\n"
           "\n"
           "Exit status: 0 when the script ran, 2 when a script line stopped the run.\n"
           "While ITERATE and S_ITERATE run, a terminal shows their progress on one line.\n"
           "\n";
    if (installedDocs.empty()) {
        out << "Documentation (in the source tree):\n";
    } else {
        out << "Documentation (in " << installedDocs << "):\n";
    }
    out << "  docs/first-model.md      a first model, step by step\n"
           "  docs/script-language.md  every declaration, block and command\n"
           "  docs/output-files.md     every file a run writes\n"
           "  docs/plugins.md          writing trophic and synthesis strategy plug-ins\n";
    if (installedDocs.empty()) {
        out << "Examples: examples/README.md lists one model per capability, run with\n"
               "  ./scripts/run examples/NAME.txt [MODELTYPE]\n"
               "Figures of a run: tools/microcosm-plot RUN_DIR [--script SCRIPT] [--log]\n";
    } else {
        // Installed, the examples are run by hand: the script and the files of
        // its NAME.inputs directory go into the directory the run writes to.
        out << "Examples: examples/README.md lists one model per capability; copy one, with\n"
               "the files of its NAME.inputs/ directory if it has one, into an empty\n"
               "directory and run there\n"
               "  microcosm NAME.txt [MODELTYPE]\n"
               "Figures of a run: microcosm-plot RUN_DIR [--script SCRIPT] [--log]\n";
    }
}

std::string installedDocumentation() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path docs = (program.parent_path() / MICROCOSM_DOCDIR_FROM_BINDIR).lexically_normal();
    // The docs/ sub-directory tells an installation from a directory that only
    // happens to sit at that place.
    if (!fs::is_directory(docs / "docs", error)) return {};
    return docs.string();
}
