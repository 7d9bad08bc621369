// One swap of the history: 100 held steps of a 20 x 20 x 10 lattice (4000
// cells) with three populations, one nonspecific and one specific substrate,
// in the spectra model. Every swap writes the per-cell population-size and
// substrate files, the lattice files and the biography files. The steps are
// recorded outside the timed part; files are emptied between iterations.
// recordStep times recording one step of the whole lattice.
// swapOf100StepsNetcdf is the same swap in NetCDF output: the cells' records
// go to run.nc instead of the per-cell files.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "history/history.h"
#include "population/community.h"
#include "population/population_genome.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

namespace {

constexpr uint64_t kNx = 20, kNy = 20, kNz = 10;
constexpr int kHeldSteps = 100;

struct BenchModel {
    explicit BenchModel(OutputFormat format = OutputFormat::Text)
        : lattice(kNx, kNy, kNz, 3, parameters.modelType), registry(parameters),
          substrates(1, {1}, 1, {1}, 4.0f, {"Glc"}, {"Ace"}) {
        const GeneticSpectrumVector n(0, 1.0f, 0, "n"), s(0, 1.0f, 1, "s");
        const PopulationGenome::GeneList none;
        const PopulationGenome genomes[] = {PopulationGenome(0, 0, {n}, none, none, none, none),
                                            PopulationGenome(0, 0, none, {s}, none, none, none),
                                            PopulationGenome(0, 0, {n}, {s}, none, none, none)};
        for (int k = 0; k < 3; ++k) {
            const PopulationGenome& genome = genomes[k];
            registry.addNewPopulation(1, 1, genome, 1e6, 0.1, 0.1f, 0.1f, 1e7, 10, 10, "SYMBIOTIC");
            names.push_back("Pop" + std::to_string(k + 1));
        }
        const float cellVolume = totalVolume / static_cast<float>(lattice.cellCount());
        for (uint64_t x = 0; x < kNx; ++x)
            for (uint64_t y = 0; y < kNy; ++y)
                for (uint64_t z = 0; z < kNz; ++z) {
                    const double base = static_cast<double>(lattice.flatIndex(x, y, z));
                    lattice.setCell(x, y, z,
                                    std::make_unique<Environment>(
                                        std::make_unique<Community>(registry, std::vector<double>{
                                                                                  1e6 + base, 2.5e5 + base, 3.3e3}),
                                        substrates, cellVolume));
                }
        prepareStatistics();
        history = std::make_unique<OrvHistory3D>(kNx, kNy, kNz, HistorySources{lattice, registry, names, substrates,
                                                                                totalVolume},
                                                 HistoryOutput{format, {}});
    }

    void recordAll() {
        for (uint64_t x = 0; x < kNx; ++x)
            for (uint64_t y = 0; y < kNy; ++y)
                for (uint64_t z = 0; z < kNz; ++z) {
                    Environment& cell = *lattice.getCell(x, y, z);
                    cell.getSubstrates().nsConcentration[0] = 0.5f + 1e-3f * static_cast<float>(stepCounter);
                    history->recordCell(x, y, z, cell);
                }
        ++stepCounter;
    }

    ModelParameters parameters;
    Lattice3D lattice;
    Community registry;
    SubstratesSet substrates;
    std::vector<std::string> names;
    int stepCounter = 1;
    float totalVolume = 4.0f;
    std::unique_ptr<OrvHistory3D> history;
};

// Runs in a scratch directory that is removed afterwards; the swap message
// goes nowhere.
class Scratch {
public:
    Scratch()
        : previous_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / ("microcosm-swap-bench-" + std::to_string(::getpid()))),
          cout_(std::cout.rdbuf(sink_.rdbuf())) {
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~Scratch() {
        std::cout.rdbuf(cout_);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path previous_, dir_;
    std::ostringstream sink_;
    std::streambuf* cout_;
};

// Every text file; run.nc grows from swap to swap as in a run.
void emptyStatistics() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        if (entry.is_regular_file() && entry.path().extension() != ".nc") std::filesystem::resize_file(entry.path(), 0);
    }
}

void swapOf100Steps(benchmark::State& state, OutputFormat format) {
    Scratch scratch;
    BenchModel model(format);
    for (auto _ : state) {
        state.PauseTiming();
        emptyStatistics();
        for (int i = 0; i < kHeldSteps; ++i) model.recordAll();
        state.ResumeTiming();
        model.history->swapToDisk(model.stepCounter);
    }
    state.counters["cells"] = static_cast<double>(kNx * kNy * kNz);
}
BENCHMARK_CAPTURE(swapOf100Steps, text, OutputFormat::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(swapOf100Steps, netcdf, OutputFormat::NetCdf)->Unit(benchmark::kMillisecond);

void recordStep(benchmark::State& state) {
    Scratch scratch;
    BenchModel model;
    int held = 0;
    for (auto _ : state) {
        model.recordAll();
        if (++held == kHeldSteps) {
            state.PauseTiming();
            model.history->swapToDisk(model.stepCounter);
            held = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(recordStep)->Unit(benchmark::kMicrosecond);

} // namespace
