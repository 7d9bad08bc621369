// One growth step of the spectra model against the strategy calls it makes.
//
// growthStep/<strategy>/<genes>/<alleles> grows a population whose genes each
// have the given number of alleles (alleles^genes combinations, one strategy
// call each); its "per_combination" counter is the step time divided by the
// combinations. bareIncrease/<strategy>/<genes> is one increase() call for a
// genotype of the same shape, measured in the same run: the ratio of the two
// is the cost of the step's own work per strategy call. reseedPerStep is the
// fixed cost of the generator reseed that every growth step makes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/random_generator.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "strategies/model_bound_strategy.h"
#include "strategies/trophic_registry.h"

namespace {

constexpr double kSize = 1e9;

// Genes alternate between N and S; gene k uses substrate k / 2 of its kind.
PopulationGenome benchGenome(int genes, int alleles) {
    PopulationGenome::GeneList n, s;
    std::vector<float> values, frequencies;
    for (int a = 0; a < alleles; ++a) {
        values.push_back(0.5f + 0.25f * static_cast<float>(a));
        frequencies.push_back(1.0f / static_cast<float>(alleles));
    }
    for (int k = 0; k < genes; ++k) {
        const int type = k % 2;
        (type == 0 ? n : s).emplace_back(k / 2, values, frequencies, type, "g");
    }
    return PopulationGenome(0, 0, n, s, {}, {}, {});
}

PopulationTraits benchTraits(const char* strategy) {
    PopulationTraits traits;
    traits.deathCoefficient = 1e-12f;
    traits.outflowCoefficient = 0.1f;
    traits.trophicStrategyName = strategy;
    traits.productionRate = 1e7;
    traits.nsCapacity = 1e4;
    traits.ssCapacity = 1e4;
    return traits;
}

// The parameters of a script that declares none.
const ModelParameters kParameters{};

Environment benchCell() {
    return Environment(kParameters, SubstratesSet(3, {1, 1, 1}, 3, {1, 1, 1}, 1e-3f), 1e-3f);
}

void growthStep(benchmark::State& state, const char* strategy) {
    const int genes = static_cast<int>(state.range(0));
    const int alleles = static_cast<int>(state.range(1));
    Environment environment = benchCell();
    PolymorphPopulation population(kParameters, &environment, kSize, benchGenome(genes, alleles),
                                   benchTraits(strategy));
    for (double& taken : population.getNSTaken()) taken = 2e12;
    for (double& taken : population.getSSTaken()) taken = 1e12;
    const float frequency = 1.0f / static_cast<float>(alleles);
    PopulationGenome& genome = population.getGenome();
    GrowthContext growth;

    for (auto _ : state) {
        // Start every step from the same state, so that selection does not
        // drift the spectra towards genotypes the strategy skips.
        population.setSize(kSize);
        for (int type = 0; type < 2; ++type) {
            for (int k = 0; k < genome.getGenesCount(type); ++k) {
                const std::span<float> f = genome.getGene(type, k).frequencies();
                std::fill(f.begin(), f.end(), frequency);
            }
        }
        population.grow(0, 1, growth);
        benchmark::DoNotOptimize(population.getSize());
    }
    double combinations = 1;
    for (int k = 0; k < genes; ++k) combinations *= alleles;
    state.counters["combinations"] = combinations;
    state.counters["per_combination"] = benchmark::Counter(
        combinations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void bareIncrease(benchmark::State& state, const char* name) {
    const int genes = static_cast<int>(state.range(0));
    std::unique_ptr<Increaser> increaser = createIncreaser(name);
    bindToModel(*increaser, kParameters);
    std::vector<float> alleles;
    std::vector<int> substrateOf;
    for (int k = 0; k < genes; ++k) {
        alleles.push_back(0.75f);
        substrateOf.push_back(k / 2);
    }
    const int nN = (genes + 1) / 2;
    const std::vector<double> nsUptake(3, 2e8), ssUptake(3, 1e8);
    double amount = kSize / 64;
    for (auto _ : state) {
        benchmark::DoNotOptimize(amount);
        double result = increaser->increase(amount, nN, genes - nN, 0, alleles, substrateOf, nsUptake, ssUptake,
                                            1e-12f, 0.1f, kSize);
        benchmark::DoNotOptimize(result);
    }
}

// The reseed every growth step makes (clock plus the previous draw, then one
// draw): a fixed cost per step, whatever the number of combinations.
void reseedPerStep(benchmark::State& state) {
    unsigned offset = 0;
    for (auto _ : state) {
        RandomGenerator::reseedFromClock(offset);
        offset = static_cast<unsigned>(RandomGenerator::draw());
        benchmark::DoNotOptimize(offset);
    }
}

BENCHMARK(reseedPerStep);
BENCHMARK_CAPTURE(growthStep, SYMBIOTIC, "SYMBIOTIC")->Args({3, 4})->Args({6, 3});
BENCHMARK_CAPTURE(bareIncrease, SYMBIOTIC, "SYMBIOTIC")->Arg(3)->Arg(6);
BENCHMARK_CAPTURE(growthStep, LIEBIG, "LIEBIG")->Args({3, 4})->Args({6, 3});
BENCHMARK_CAPTURE(bareIncrease, LIEBIG, "LIEBIG")->Arg(3)->Arg(6);

} // namespace
