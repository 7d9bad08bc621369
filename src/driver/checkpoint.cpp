#include "driver/orv_processor.h"

#include "core/checkpoint_types.h"
#include "core/random_generator.h"
#include "core/script_stop.h"
#include "driver/checkpoint_file.h"
#include "history/history.h"
#include "history/statistics_file.h"
#include "space/environment.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

// A checkpoint's body: the records of the run's files first (so that a
// resume can check them before anything else), then the place in the
// script, the counters, the run parameters as commands left them, the
// generator, the registry, every cell, the patterns and the history.

namespace {

// Where a resumed run builds its model from the declarations, so that what
// building writes (empty statistics files, headers) does not touch the
// run's own files.
constexpr const char* kRebuildDirectory = ".microcosm-resume";

} // namespace

void OrvProcessor3D::atBoundary(const ScriptPosition& next, bool iterationDone) {
    if (iterationDone) {
        TestHooks& hooks = options.testHooks;
        if (hooks.checkpointAt && *hooks.checkpointAt == iterationsDone()) {
            hooks.checkpointAt.reset();
            writeCheckpoint(next);
        }
        if (hooks.signalAt && *hooks.signalAt == iterationsDone()) {
            hooks.signalAt.reset();
            std::raise(hooks.signal);
        }
        if (options.checkpointEvery && options.checkpointEvery->count() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastCheckpoint_ >= *options.checkpointEvery) {
                writeCheckpoint(next);
                lastCheckpoint_ = now;
            }
        }
    }
    if (const std::optional<int> signal = pendingInterruption()) {
        // The checkpoint comes first, with the history as it is before the
        // swap that completes the files.
        restoreDefaultInterruptAction();
        writeCheckpoint(next);
        throw RunInterrupted{*signal};
    }
}

void OrvProcessor3D::writeCheckpoint(const ScriptPosition& next) {
    if (!lattice || !history) return;
    std::cerr.flush();
    const auto started = std::chrono::steady_clock::now();
    const std::vector<OutputRecord> outputs = recordOutputs();
    const auto recorded = std::chrono::steady_clock::now();
    if (std::optional<std::string> problem =
            writeCheckpointFile(kCheckpointFile, options.checkpointRun, [&](CheckpointWriter& archive) {
                archive(outputs);
                archive(next, stepCounter, growth, runParameters, parameters, region, seed_, commandStream_,
                        commandStreamStep_);
                declaredCommunity.save(archive,
                                       [this](const Environment* cell) { return lattice->cellNumber(cell); });
                lattice->save(archive);
                history->save(archive);
            }))
        throw OutputStop("the checkpoint cannot be written: " + *problem);
    if (options.testHooks.checkpointTimes) {
        const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
        const auto written = std::chrono::steady_clock::now();
        std::cerr << "Checkpoint after iteration " << iterationsDone() << ": files recorded in "
                  << seconds(started, recorded) << " s, state serialised and written in "
                  << seconds(recorded, written) << " s" << std::endl;
    }
}

std::size_t OrvProcessor3D::resumeFromCheckpoint() {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(kRebuildDirectory, error);
    fs::create_directory(kRebuildDirectory, error);
    if (error || ::chdir(kRebuildDirectory) != 0)
        throw OutputStop(std::string("cannot create the directory ") + kRebuildDirectory + ": " +
                         (error ? error.message() : std::strerror(errno)));
    struct Back {
        ~Back() {
            if (::chdir("..") != 0) {
                // The run's directory is where the process started the run;
                // it was entered once already and cannot have gone away
                // while the run holds its lock.
            }
            std::error_code ignored;
            std::filesystem::remove_all(kRebuildDirectory, ignored);
        }
    };
    {
        Back back;
        initModel();
        // Every file of the rebuilt start is made before its directory goes.
        if (history) history->finishCellFiles();
    }
    resetStatisticsWarnings();

    std::vector<OutputRecord> outputs;
    ScriptPosition position;
    try {
        CheckpointBodyBuffer buffer(*options.resumeState);
        std::istream in(&buffer);
        cereal::BinaryInputArchive archive(in);
        archive(outputs);
        archive(position, stepCounter, growth, runParameters, parameters, region, seed_, commandStream_,
                commandStreamStep_);
        declaredCommunity.load(archive, [this](int64_t number) { return lattice->cellOfNumber(number); });
        lattice->load(archive);
        history->load(archive);
    } catch (const std::exception& mismatch) {
        // The header matched, so the body was written for this script by
        // this program; a body that still does not fit is a fault to report.
        throw OutputStop(std::string("the checkpoint does not fit the model the script builds: ") + mismatch.what());
    }
    options.resumeState.reset();

    if (std::optional<std::string> problem = restoreOutputs(outputs))
        throw OutputStop("the run's files cannot be cut back to the checkpoint: " + *problem);
    if (std::optional<std::string> problem = history->restoreRunFile())
        throw OutputStop("the run's files cannot be cut back to the checkpoint: " + *problem);
    if (position.inside) resumedIterations_ = position.done;
    return static_cast<std::size_t>(position.line);
}
