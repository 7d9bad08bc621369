#include "driver/orv_processor.h"

#include "driver/error_log.h"
#include "driver/model_check.h"
#include "driver/script_loader.h"
#include "core/instruction.h"
#include "core/process_exit.h"
#include "core/random_generator.h"
#include "core/script_stop.h"
#include "core/value_parsers.h"
#include "history/history.h"
#include "history/statistics_file.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "strategies/strategy_registries.h"

#include <boost/algorithm/string/predicate.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <iostream>
#include <system_error>

OrvProcessor3D::OrvProcessor3D() { fillStrategyRegistries(); }

OrvProcessor3D::~OrvProcessor3D() {
    // A large lattice takes a while to take apart. Each cell owns its
    // community and its step buffer alone, so they are let go of first, on
    // the run's threads, in any order.
    if (lattice && threads > 1) lattice->releaseCells(threads);
    lattice.reset();
    history.reset();
}

void OrvProcessor3D::leaveLatticeToExit() {
    if (lattice && cellsStepAlone()) keepUntilExit(std::move(lattice));
}

RunOutcome OrvProcessor3D::loadScript(const std::string& path) {
    // A directory opens like a file but reads as nothing; say what it is
    // before the run ends like one without "declare".
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        std::cerr << "Script error: " << path << " is a directory, not a script file" << std::endl;
    lines = loadScriptLines(path);
    return runScript();
}


RunOutcome OrvProcessor3D::runScript() {
    std::size_t declareLine = 0;
    while (declareLine < lines.size() && !isDeclareLine(lines[declareLine])) ++declareLine;
    if (declareLine == lines.size()) {
        stopMessage = "Script error: no DECLARE line in the script";
        std::cerr << stopMessage << std::endl;
        return RunOutcome::NoDeclare;
    }
    declarations.substrateFlags = 0;
    // Every run has a seed: the command line's, else RANDOM_SEED's when the
    // declarations give one (it reseeds then), else one from the clock.
    seedFromClock = !options.seed;
    setRunSeed(options.seed.value_or(options.clockSeed));

    // A check leaves the log of an earlier run alone: its messages go to the console.
    // A resumed run opens its log once the files are cut back to the checkpoint.
    std::optional<ErrorLog> log;
    std::optional<SilencedConsole> silence;
    if (options.resumeState) silence.emplace();
    if (!options.checkOnly && !options.resumeState) {
        log.emplace("log.txt");
        if (!log->isOpen()) {
            // Without its log a run would lose every message: it does not start.
            stopMessage = "Cannot write the log log.txt: " + log->openError();
            std::cerr << stopMessage << std::endl;
            return RunOutcome::OutputFailed;
        }
    }
    // Says why the run ended, in the log (when it is open) and on the console.
    const auto report = [&](const std::string& message) {
        std::cerr << message << std::endl;
        if (log) log->console() << message << std::endl;
        stopMessage = stopMessage.empty() ? message : stopMessage + "\n" + message;
    };
    const auto outputLost = [this](const OutputStop& lost) {
        return "Run stopped after iteration " + std::to_string(iterationsDone()) + ": " + lost.what();
    };
    // A run that stops early still writes out what its history holds; if
    // that fails too, the lost output is what the run reports.
    const auto swappedOr = [&](RunOutcome outcome) {
        try {
            swapHistory();
        } catch (const OutputStop& lost) {
            report(outputLost(lost));
            return RunOutcome::OutputFailed;
        }
        return outcome;
    };
    for (const std::string& note : options.notes) std::cerr << note << std::endl;
    for (const std::string& item : options.overrides) std::cerr << "Override: --set " << item << std::endl;
    std::size_t index = declareLine + 1;
    try {
        for (; index < lines.size(); ++index) {
            if (isEndDeclareLine(lines[index])) {
                if (seedFromClock)
                    std::cerr << "Random seed " << options.clockSeed << " drawn from the clock (repeat the run with --seed "
                              << options.clockSeed << ")" << std::endl;
                // A run on one thread says nothing: it is the run as it always was.
                if (threads > 1) std::cerr << "Threads: " << threads << std::endl;
                stepCounter = 1;
                if (options.resumeState) {
                    index = resumeFromCheckpoint();
                    silence.reset();
                    log.emplace("log.txt", true);
                    if (!log->isOpen()) {
                        stopMessage = "Cannot write the log log.txt: " + log->openError();
                        std::cerr << stopMessage << std::endl;
                        return RunOutcome::OutputFailed;
                    }
                    if (history) history->setQuiet(options.quiet);
                    break;
                }
                initModel();
                stopOnUnwritableOutput();
                if (history) history->setQuiet(options.quiet);
                if (options.checkOnly) {
                    printModelCheck(*this, std::cout);
                    return RunOutcome::Checked;
                }
                ++index;
                break;
            }
            parseDeclaration(index);
        }
        for (; index < lines.size(); ++index) {
            currentLine_ = index;
            atBoundary(ScriptPosition{index, 0, false}, false);
            RandomGenerator::Binding draws(commandStream());
            executeCommand(index);
        }
    } catch (const RunInterrupted& interruption) {
        // The iteration in progress has completed; what the history holds
        // goes to disk as at any swap, so that every file is whole up to it.
        restoreDefaultInterruptAction();
        interruptedBy = interruption.signal;
        report("Run interrupted by " + signalName(interruption.signal) + " after iteration " +
               std::to_string(iterationsDone()));
        return swappedOr(RunOutcome::Interrupted);
    } catch (const OutputStop& lost) {
        report(outputLost(lost));
        return RunOutcome::OutputFailed;
    } catch (const ScriptStop& stop) {
        const std::size_t at = stop.line().value_or(index);
        const auto override = options.overrideLines.find(at);
        std::string message = override != options.overrideLines.end()
                                  ? "Run stopped at override --set " + override->second + ": " + stop.what()
                                  : "Run stopped at script line " + std::to_string(at) + " \"" +
                                        (at < lines.size() ? shownText(lines[at]) : std::string()) + "\": " + stop.what();
        report(message);
        return swappedOr(RunOutcome::StoppedAtLine);
    }
    if (log) log->close();
    try {
        // No step follows: what the steps kept for the next one makes room
        // for the text of the last swap.
        if (lattice) lattice->releaseStepStorage();
        swapHistory();
    } catch (const OutputStop& lost) {
        // The log is closed by now; the message joins it at its end.
        const std::string message = outputLost(lost);
        std::cerr << message << std::endl;
        std::ofstream("log.txt", std::ios::app) << message << std::endl;
        stopMessage = message;
        return RunOutcome::OutputFailed;
    }
    return RunOutcome::Finished;
}

void OrvProcessor3D::declareLines(std::vector<std::string> script) {
    lines = std::move(script);
    for (std::size_t index = 0; index < lines.size(); ++index) parseDeclaration(index);
}

ModelContext OrvProcessor3D::context() {
    const SubstrateCounts counts{static_cast<int>(declarations.nsCount), static_cast<int>(declarations.ssCount)};
    return ModelContext{declaredCommunity, lattice.get(), region, declarations.dimension, counts, stepCounter, *this};
}

void OrvProcessor3D::recordEvent(const std::string& text) {
    if (history) {
        history->addEvent(text, stepCounter);
        return;
    }
    std::cerr << "Iter " << stepCounter << ":\t" << text << std::endl;
}

void OrvProcessor3D::swapHistory() {
    if (!history) return;
    history->swapToDisk(stepCounter);
    stopOnUnwritableOutput();
}

void OrvProcessor3D::stopOnUnwritableOutput() const {
    if (const std::optional<UnwritableOutput> lost = firstUnwritable())
        throw OutputStop("statistics file " + lost->path + " cannot be written: " + lost->reason);
}

std::vector<CellValueEntries> OrvProcessor3D::parseUserDefinedDistributions(char kind) const {
    const std::vector<std::string>* texts = nullptr;
    std::size_t count = 0;
    switch (kind) {
    case 'N': texts = &declarations.nsDistributions; count = declarations.nsCount; break;
    case 'S': texts = &declarations.ssDistributions; count = declarations.ssCount; break;
    case 'P': texts = &declarations.populationDistributions; count = declarations.populationDistributions.size(); break;
    default:
        std::cerr << "Wrong type of distribution! Only N, S and P are allowed." << std::endl;
        return {};
    }
    std::vector<CellValueEntries> perItem;
    perItem.reserve(count);
    for (std::size_t item = 0; item < count; ++item) {
        if (item >= texts->size()) {
            perItem.emplace_back();
            continue;
        }
        try {
            perItem.push_back(parseCellEntries((*texts)[item], kind == 'P', declarations.dimension));
        } catch (const ScriptStop& stop) {
            throw itemStop(kind, item, stop.what());
        }
    }
    return perItem;
}

double OrvProcessor3D::gradientValue(uint64_t x, uint64_t y, uint64_t z, char kind, int index) const {
    auto baseOf = [index](const std::vector<float>& values) {
        return index >= 0 && static_cast<std::size_t>(index) < values.size() ? double(values[index]) : 0.0;
    };
    switch (kind) {
    case 'N': return ::gradientValue(declarations.nsGradients, index, baseOf(declarations.nsConcentrations), x, y, z);
    case 'S': return ::gradientValue(declarations.ssGradients, index, baseOf(declarations.ssConcentrations), x, y, z);
    case 'P': {
        const auto& populations = declaredCommunity.getPopulations();
        double base = index >= 0 && static_cast<std::size_t>(index) < populations.size() ? populations[index]->getSize()
                                                                                         : 0.0;
        return ::gradientValue(declarations.populationGradients, index, base, x, y, z);
    }
    default:
        std::cerr << "Wrong type of gradient! Only N, S and P are allowed." << std::endl;
        return -1;
    }
}
