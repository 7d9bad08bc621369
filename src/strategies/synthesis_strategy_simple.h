#pragma once

#include "microcosm/synthesis_strategy.h"
#include "strategies/model_bound_strategy.h"

class PolymorphPopulation;

// The default synthesis strategy: each P gene makes the population produce
// its substrate in proportion to its size, its CPROD and the gene's mean
// allele value. How the genes are read depends on the model type.
class SynthesisStrategySimple final : public SynthesisStrategy, public ModelBoundStrategy {
public:
    void synthesize(_PolymorphPopulation& population) override;
    // The same for a population of this program, which runs its strategy
    // this way when it is this one: no look-up of the population's type.
    void synthesize(PolymorphPopulation& population);
};
