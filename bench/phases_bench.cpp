// Where the time of one iteration goes, phase by phase, on the middle
// benchmark model (bench/models/cells_20x20x10.txt: 4000 cells, the standard
// community with flow, diffusion and chemotaxis, spectra model).
//
// The model is declared and initialised in-process exactly as the program
// does it, in a scratch directory that is removed at the end, and then runs a
// few iterations before anything is timed so every population has spread to
// its neighbours. Every benchmark iteration runs one whole model iteration
// (all cell steps, the lattice step, the post-step) so the model keeps
// evolving like a real run, and times only its own phase:
//
//   cellSteps    every cell's metabolic step, new populations into the registry
//   latticeStep  substrate transport into the buffers and the preparation
//                of the organisms' moves
//   postStep     moving each cell's organisms, committing the buffers and
//                recording every cell
//   iteration    the three together (without the periodic swap)
//   swap         one swap of the history holding a full swap period of steps
//
// The counter "us_per_cell_iteration" is the phase's wall time per cell and
// iteration in microseconds ("cpu_us_per_cell_iteration" the processor time,
// steadier on a shared machine); for the swap it is the time of one swap
// divided by the cell-iterations it holds, i.e. what swapping adds to every
// cell-iteration of a long run.
//
// Another model can be measured by naming its script in the environment
// variable MICROCOSM_BENCH_MODEL, and the phases run on several threads with
// MICROCOSM_BENCH_THREADS (default 1).

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>

#include "driver/orv_processor.h"
#include "driver/script_loader.h"
#include "history/history.h"
#include "population/infected_polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWarmUpIterations = 5;

std::string modelPath() {
    if (const char* path = std::getenv("MICROCOSM_BENCH_MODEL"); path != nullptr && *path != '\0') return path;
    return (std::filesystem::path(__FILE__).parent_path() / "models" / "cells_20x20x10.txt").string();
}

// The program's console lines (the swap messages) go nowhere while it exists;
// the benchmark's own report shares the console, so this is held only around
// the model's calls.
class QuietConsole {
public:
    QuietConsole() : cout_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(cout_); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    std::ostringstream sink_;
    std::streambuf* cout_;
};

// The statistics files are written into a directory of their own.
class Scratch {
public:
    Scratch()
        : previous_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / ("microcosm-phases-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~Scratch() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Keeps the files from growing without bound between timed swaps.
    void emptyFiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
            if (entry.is_regular_file()) std::filesystem::resize_file(entry.path(), 0);
    }

private:
    std::filesystem::path previous_, dir_;
};

// The processor the program would build for the script, stopped right after
// "end declare", and the phases of its iterations.
struct BenchProcessor {
    explicit BenchProcessor(const std::string& path) {
        QuietConsole quiet;
        std::vector<std::string> lines = loadScriptLines(path);
        std::size_t index = 0;
        while (index < lines.size() && !boost::algorithm::iequals(lines[index], "declare")) ++index;
        if (index == lines.size()) throw std::runtime_error("no declaration block in " + path);
        std::vector<std::string> declarations;
        for (++index; index < lines.size() && !boost::algorithm::iequals(lines[index], "end declare"); ++index)
            declarations.push_back(lines[index]);
        processor.declareLines(std::move(declarations));
        processor.stepCounter = 1;
        if (const char* threads = std::getenv("MICROCOSM_BENCH_THREADS"); threads != nullptr && *threads != '\0')
            processor.threads = std::max(1, std::atoi(threads));
        processor.initModel();
        heldSteps_ = 1; // the initial state is recorded as step 0
    }

    uint64_t cellCount() const { return processor.lattice->cellCount(); }

    // The history goes to disk this often, as in a run of the same lattice.
    uint64_t swapPeriod() const {
        const ScriptDeclarations& d = processor.declarations;
        const int cells = d.sizeX * d.sizeY * d.sizeZ;
        return static_cast<uint64_t>(std::clamp(10000 / cells, 100, 1000));
    }

    void cellSteps() { processor.stepCells(); }
    void latticeStep() { processor.stepLattice(); }
    void postStep() {
        processor.postStep();
        ++heldSteps_;
    }
    // Swaps when a run would: after a full period of held steps.
    void swapWhenDue() {
        if (heldSteps_ >= swapPeriod()) swap();
    }
    void swap() {
        QuietConsole quiet;
        processor.swapHistory();
        heldSteps_ = 0;
    }

    // Records the current state of every cell as one more step, the way the
    // post-step does, without moving anything.
    void recordAllCells() {
        const ActiveRegion& region = processor.region;
        for (uint64_t x = 0; x < region.end[0]; ++x)
            for (uint64_t y = 0; y < region.end[1]; ++y)
                for (uint64_t z = 0; z < region.end[2]; ++z)
                    processor.history->recordCell(x, y, z, *processor.lattice->getCell(x, y, z));
        ++processor.stepCounter;
        ++heldSteps_;
    }
    uint64_t heldSteps() const { return heldSteps_; }

private:
    OrvProcessor3D processor;
    uint64_t heldSteps_ = 0;
};

// One model for all the benchmarks of the program, built at first use.
struct Bench {
    Scratch scratch;
    BenchProcessor model{modelPath()};

    Bench() {
        for (int i = 0; i < kWarmUpIterations; ++i) {
            model.cellSteps();
            model.latticeStep();
            model.postStep();
            model.swapWhenDue();
        }
    }
};

Bench& bench() {
    static Bench instance;
    return instance;
}

// Wall time, and the processor time of the process (which a busy shared
// machine does not inflate).
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = cpuSeconds();

    static double cpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
    double wallSeconds() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
    double cpuSecondsSince() const { return cpuSeconds() - cpu; }
};

void setCounters(benchmark::State& state, double wall, double cpu, double cellIterations, uint64_t cells) {
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["us_per_cell_iteration"] = wall * 1e6 / cellIterations;
    state.counters["cpu_us_per_cell_iteration"] = cpu * 1e6 / cellIterations;
}

enum Phase { kCellSteps = 1, kLatticeStep = 2, kPostStep = 4 };

// Runs whole iterations and times the phases named by `timed`.
void phases(benchmark::State& state, int timed) {
    BenchProcessor& model = bench().model;
    double wall = 0, cpu = 0;
    const auto run = [&](int phase, auto&& step) {
        const Stopwatch watch;
        step();
        if (timed & phase) {
            wall += watch.wallSeconds();
            cpu += watch.cpuSecondsSince();
        }
    };
    for (auto _ : state) {
        const double before = wall;
        run(kCellSteps, [&] { model.cellSteps(); });
        run(kLatticeStep, [&] { model.latticeStep(); });
        run(kPostStep, [&] { model.postStep(); });
        model.swapWhenDue(); // timed by its own benchmark
        state.SetIterationTime(wall - before);
    }
    setCounters(state, wall, cpu, double(state.iterations()) * double(model.cellCount()), model.cellCount());
}

void cellSteps(benchmark::State& state) { phases(state, kCellSteps); }
void latticeStep(benchmark::State& state) { phases(state, kLatticeStep); }
void postStep(benchmark::State& state) { phases(state, kPostStep); }
void iteration(benchmark::State& state) { phases(state, kCellSteps | kLatticeStep | kPostStep); }

// One swap of a full period of held steps: the steps are recorded from the
// current state outside the timed part.
void swap(benchmark::State& state) {
    Bench& shared = bench();
    BenchProcessor& model = shared.model;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        shared.scratch.emptyFiles();
        while (model.heldSteps() < model.swapPeriod()) model.recordAllCells();
        const Stopwatch watch;
        model.swap();
        const double seconds = watch.wallSeconds();
        cpu += watch.cpuSecondsSince();
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    setCounters(state, wall, cpu,
                double(state.iterations()) * double(model.swapPeriod()) * double(model.cellCount()),
                model.cellCount());
    state.counters["held_steps"] = static_cast<double>(model.swapPeriod());
}

} // namespace

BENCHMARK(cellSteps)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(latticeStep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(postStep)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(iteration)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(swap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
