// Time of one increase() call of each built-in trophic strategy, for a
// genotype with two N genes and one S gene.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "strategies/model_bound_strategy.h"
#include "strategies/trophic_registry.h"

namespace {

// Setup happens once, before the loop, so the registry lookup and the binding stay out of the
// measured time.
void increaseOnce(benchmark::State& state, const char* name) {
    TrophicRegistry registry;
    registerBuiltinIncreasers(registry);
    std::ostringstream err;
    std::unique_ptr<Increaser> increaser = createIncreaser(registry, name, err);
    // An unknown name yields a null pointer; returning here reports the benchmark as skipped and
    // keeps the loop from dereferencing it.
    if (!increaser) {
        state.SkipWithError("strategy not registered");
        return;
    }
    const ModelParameters parameters;
    const GrowthContext growth;
    // beginGrowth() runs only when bindToModel() returns a pointer; other strategies go straight
    // to the loop.
    if (ModelBoundStrategy* bound = bindToModel(*increaser, parameters)) bound->beginGrowth(growth);

    const std::vector<float> alleles{0.5f, 0.25f, 0.5f};
    // Parallel to alleles, one entry per gene: 2 + 1 + 0 = 3, the counts passed to increase().
    const std::vector<int> substrateOf{0, 1, 1};
    const std::vector<double> nsUptake{2000, 4000};
    const std::vector<double> ssUptake{500, 1500, 3000};
    double amount = 100;
    for (auto _ : state) {
        // Makes the compiler assume amount may have changed, so the call cannot be computed once
        // and reused.
        benchmark::DoNotOptimize(amount);
        double result = increaser->increase(amount, 2, 1, 0, alleles, substrateOf, nsUptake, ssUptake,
                                            0x1p-20f, 0.5f, 1000);
        benchmark::DoNotOptimize(result);
    }
}

// The bare token only labels the benchmark; the string is the lookup key.
BENCHMARK_CAPTURE(increaseOnce, SYMBIOTIC, "SYMBIOTIC");
BENCHMARK_CAPTURE(increaseOnce, INHIBITORY, "INHIBITORY");
BENCHMARK_CAPTURE(increaseOnce, SEMI_INHIBITORY, "SEMI_INHIBITORY");
BENCHMARK_CAPTURE(increaseOnce, LIEBIG, "LIEBIG");
BENCHMARK_CAPTURE(increaseOnce, LIEBIG_P, "LIEBIG_P");
BENCHMARK_CAPTURE(increaseOnce, PALOX_P, "PALOX_P");

} // namespace
