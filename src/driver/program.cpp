#include "driver/program.h"

#include "driver/orv_processor.h"
#include "driver/usage.h"
#include "core/settings.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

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
        printUsage(std::cout, installedDocumentation());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "microcosm " << MICROCOSM_VERSION << "\n";
        return 0;
    }

    auto start = std::chrono::steady_clock::now();
    std::string scriptPath = "test3D.txt";
    OrvProcessor3D& processor = OrvProcessor3D::getInstance();
    if (argc >= 2) {
        if (argc >= 3) Settings::POP_MODEL_TYPE = parseModelType(argv[2]);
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
