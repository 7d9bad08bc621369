#include "driver/interruption.h"

#include <charconv>
#include <utility>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The one piece of process state the signal handler may touch.
volatile std::sig_atomic_t pendingSignal = 0;

extern "C" void noteSignal(int signal) {
    if (pendingSignal == 0) pendingSignal = signal;
}

void handle(int signal, int extraFlags) {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: a write or read under way when the signal comes goes on as
    // if nothing happened; the run looks at the note at its next boundary.
    action.sa_flags = SA_RESTART | extraFlags;
    sigaction(signal, &action, nullptr);
}

} // namespace

void installInterruptionHandlers() {
    // The first Ctrl-C puts SIGINT back to its default action on its way in,
    // so that a second one ends the process at once.
    handle(SIGINT, SA_RESETHAND);
    handle(SIGTERM, 0);
    handle(SIGUSR1, 0);
}

std::optional<int> pendingInterruption() {
    const int signal = pendingSignal;
    if (signal == 0) return std::nullopt;
    return signal;
}

void clearInterruption() { pendingSignal = 0; }

std::string signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGUSR1: return "SIGUSR1";
    case SIGKILL: return "SIGKILL";
    default: return "signal " + std::to_string(signal);
    }
}

namespace {

// "<iteration>" or "<iteration>:<number>" from the environment.
std::optional<std::pair<uint64_t, int>> iterationHook(const char* name, int number) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    const char* end = text + std::strlen(text);
    uint64_t iteration = 0;
    auto [stop, error] = std::from_chars(text, end, iteration);
    if (error != std::errc()) return std::nullopt;
    if (stop != end) {
        if (*stop != ':') return std::nullopt;
        auto [numberEnd, numberError] = std::from_chars(stop + 1, end, number);
        if (numberError != std::errc() || numberEnd != end || number <= 0) return std::nullopt;
    }
    return std::pair{iteration, number};
}

} // namespace

TestHooks TestHooks::fromEnvironment() {
    TestHooks hooks;
    if (const auto signal = iterationHook("MICROCOSM_TEST_SIGNAL_AT", SIGTERM)) {
        hooks.signalAt = signal->first;
        hooks.signal = signal->second;
    }
    if (const auto checkpoint = iterationHook("MICROCOSM_TEST_CHECKPOINT_AT", 0))
        hooks.checkpointAt = checkpoint->first;
    const char* times = std::getenv("MICROCOSM_TEST_CHECKPOINT_TIMES");
    hooks.checkpointTimes = times != nullptr && *times != '\0';
    return hooks;
}

void restoreDefaultInterruptAction() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
