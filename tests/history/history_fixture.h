#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "history/history.h"
#include "history/statistics_file.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "population/population_fixtures.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"
#include "support/capture_stderr.h"

namespace history_fixtures {

// Runs each test inside a fresh scratch directory, the working directory of
// the statistics files.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("microcosm-history-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        resetStatisticsWarnings();
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// A lattice built by hand: one nonspecific substrate "Glc" and one specific
// "Ace", a registry with the declared populations, and every cell a copy of
// the registry with its own sizes. The history reads all of it.
struct SmallModel {
    SmallModel(uint64_t nx, uint64_t ny, uint64_t nz, float volume = 2e-3f, int modelType = kSpectraModel)
        : parameters(fixtures::modelType(modelType)), lattice(nx, ny, nz, 3, modelType), registry(parameters),
          substrates(1, {1}, 1, {1}, volume, {"Glc"}, {"Ace"}),
          totalVolume(volume) {}

    // A declared registry template; its name becomes the next declared name.
    void declare(const std::string& name, const PopulationGenome& genome, double size) {
        const PopulationTraits t = fixtures::traits();
        registry.addNewPopulation(1, 1, genome, size, t.motility, t.deathCoefficient, t.outflowCoefficient,
                                  t.productionRate, t.nsCapacity, t.ssCapacity, t.trophicStrategyName);
        names.push_back(name);
    }

    // Builds cell (x, y, z) from the registry with these sizes and
    // concentrations.
    Environment& build(uint64_t x, uint64_t y, uint64_t z, std::vector<double> sizes, float ns, float ss) {
        const float cellVolume = totalVolume / static_cast<float>(lattice.cellCount());
        auto cell = std::make_unique<Environment>(std::make_unique<Community>(registry, sizes), substrates, cellVolume);
        cell->getSubstrates().nsConcentration = {ns};
        cell->getSubstrates().ssConcentration = {ss};
        Environment& made = *cell;
        lattice.setCell(x, y, z, std::move(cell));
        return made;
    }

    Environment& cell(uint64_t x, uint64_t y, uint64_t z) { return *lattice.getCell(x, y, z); }

    void setState(uint64_t x, uint64_t y, uint64_t z, std::vector<double> sizes, float ns, float ss) {
        Environment& c = cell(x, y, z);
        const auto& populations = c.getCommunity().getPopulations();
        for (std::size_t i = 0; i < sizes.size() && i < populations.size(); ++i) populations[i]->setSize(sizes[i]);
        c.getSubstrates().nsConcentration = {ns};
        c.getSubstrates().ssConcentration = {ss};
    }

    // The history, made after the cells' registry is declared.
    OrvHistory3D& makeHistory() {
        history = std::make_unique<OrvHistory3D>(lattice.getSizeX(), lattice.getSizeY(), lattice.getSizeZ(),
                                                 HistorySources{lattice, registry, names, substrates, totalVolume},
                                                 HistoryOutput{OutputFormat::Text, {}, threads});
        return *history;
    }

    // What initialisation does once the cells are declared: prepare the
    // statistics, make the history, record every cell in x-major order.
    void start() {
        prepareStatistics();
        makeHistory();
        for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
            for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
                for (uint64_t z = 0; z < lattice.getSizeZ(); ++z) history->initialiseCell(x, y, z, cell(x, y, z));
        history->completeInitialisation();
    }

    // Writes out what the history holds, at the current counter.
    void swap() { history->swapToDisk(stepCounter); }

    // One iteration's recording of every cell, then the counter moves on.
    void recordStep() {
        for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
            for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
                for (uint64_t z = 0; z < lattice.getSizeZ(); ++z) {
                    history->recordCell(x, y, z, cell(x, y, z));
                    if (parameters.genotypeModel()) history->recordSpectra(x, y, z, cell(x, y, z));
                }
        ++stepCounter;
    }

    ModelParameters parameters;
    Lattice3D lattice;
    Community registry;
    SubstratesSet substrates;
    std::vector<std::string> names;
    int stepCounter = 1;
    float totalVolume;
    // Threads of the history (its cells' files).
    int threads = 1;
    std::unique_ptr<OrvHistory3D> history;
};

} // namespace history_fixtures
