#include "driver/program.h"

#include "driver/orv_processor.h"
#include "strategies/plugin_parameters.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void printUsage() {
    std::cout << "Usage: microcosm [SCRIPT [MODELTYPE]]\n"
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
                 "\n"
                 "Documentation (in the source tree):\n"
                 "  docs/first-model.md      a first model, step by step\n"
                 "  docs/script-language.md  every declaration, block and command\n"
                 "  docs/output-files.md     every file a run writes\n"
                 "  docs/plugins.md          writing trophic and synthesis strategy plug-ins\n"
                 "Examples: examples/README.md lists one model per capability, run with\n"
                 "  ./scripts/run examples/NAME.txt [MODELTYPE]\n"
                 "Figures of a run: tools/microcosm-plot RUN_DIR [--script SCRIPT] [--log]\n";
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

int runProgram(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "microcosm " << MICROCOSM_VERSION << "\n";
        return 0;
    }

    auto start = std::chrono::steady_clock::now();
    std::string scriptPath = "test3D.txt";
    OrvProcessor3D processor;
    // Plug-ins read the parameters of this run.
    publishParametersToPlugins(&processor.parameters);
    if (argc >= 2) {
        if (argc >= 3) processor.parameters.modelType = parseModelType(argv[2]);
        scriptPath = argv[1];
    }
    RunOutcome outcome = processor.loadScript(scriptPath);
    long elapsed = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
    std::cout << std::flush;
    std::printf("Time elapsed: %ld sec\n", elapsed);
    std::fflush(stdout);
    return outcome == RunOutcome::StoppedAtLine ? 2 : 0;
}
