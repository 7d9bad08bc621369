// One metabolic step of a cell, and its infection step alone.
//
// cellStep/<populations> runs Environment::step on a cell holding that many
// host populations (one allele each, SYMBIOTIC strategy) and one phage type
// that infects them all; sizes and concentrations are put back before every
// step, so every iteration does the same work. Its "per_population" counter
// is the step time divided by the populations.
// infection/<populations>/<phages> runs only the infection passes: their cost
// grows with populations x phages.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "population/community.h"
#include "population/phage_polymorph_population.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

namespace {

constexpr double kHostSize = 1e9;
constexpr double kPhageSize = 1e9;
constexpr float kVolume = 1e-3f;

PopulationTraits hostTraits() {
    PopulationTraits traits;
    traits.deathCoefficient = 1e-12f;
    traits.outflowCoefficient = 0.1f;
    traits.trophicStrategyName = "SYMBIOTIC";
    traits.productionRate = 1e7;
    traits.nsCapacity = 1e4;
    traits.ssCapacity = 1e4;
    return traits;
}

// Host k: N gene 0, S gene 0, and immunity genes spelling k in binary among
// numbers 20..30 so that every host is a kind of its own; none is immune to
// the phages, whose genes are numbered below 20.
PopulationGenome hostGenome(int k) {
    PopulationGenome::GeneList immunity;
    for (int bit = 0; bit <= 10; ++bit) {
        if ((k >> bit) & 1) immunity.emplace_back(20 + bit, 1.0f, 3, "i");
    }
    return PopulationGenome(0, 0, {GeneticSpectrumVector(0, 1.0f, 0, "n")}, {GeneticSpectrumVector(0, 1.0f, 1, "s")},
                            {}, immunity, {});
}

// The parameters of a script that declares none.
const ModelParameters kParameters{};

// A cell with `hosts` host populations and `phages` phage types.
std::unique_ptr<Environment> makeCell(int hosts, int phages) {
    auto cell = std::make_unique<Environment>(kParameters, SubstratesSet(1, {1}, 1, {1}, kVolume), kVolume);
    PolymorphPopulation model(kParameters, 1, 1, 0, hostGenome(0), hostTraits());
    for (int k = 0; k < hosts; ++k) cell->getCommunity().addNewPopulation(hostGenome(k), kHostSize, model);
    for (int t = 0; t < phages; ++t) {
        cell->getCommunity().addPhagePopulation({GeneticSpectrumVector(t, 10.0f, 4, "v")}, kPhageSize);
    }
    return cell;
}

void resetSizes(Environment& cell) {
    for (PolymorphPopulation* population : cell.getCommunity().getPopulations()) {
        population->setSize(population->getKind() == PolymorphPopulation::KIND ? kHostSize
                            : population->getKind() == PhagePolymorphPopulation::KIND ? kPhageSize
                                                                                       : 0.0);
    }
    cell.substrates.nsConcentration[0] = 1;
    cell.substrates.ssConcentration[0] = 1;
}

void cellStep(benchmark::State& state) {
    const int hosts = static_cast<int>(state.range(0));
    std::unique_ptr<Environment> cell = makeCell(hosts, 1);
    GrowthContext growth;
    // The first steps add the infected populations; after them the cell has
    // its full size.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        resetSizes(*cell);
        cell->step(1, growth);
    }
    for (auto _ : state) {
        resetSizes(*cell);
        benchmark::DoNotOptimize(cell->step(1, growth).data());
    }
    state.counters["per_population"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * cell->getCommunity().getPopulationCount(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void infection(benchmark::State& state) {
    std::unique_ptr<Environment> cell = makeCell(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    resetSizes(*cell);
    cell->getCommunity().infect(); // adds the infected populations
    for (auto _ : state) {
        resetSizes(*cell);
        benchmark::DoNotOptimize(cell->getCommunity().infect().data());
    }
}

} // namespace

BENCHMARK(cellStep)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(infection)->Args({100, 1})->Args({100, 10})->Args({1000, 10});
