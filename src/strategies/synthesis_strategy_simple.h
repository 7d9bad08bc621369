#pragma once

#include "microcosm/synthesis_strategy.h"

// The default synthesis strategy: each P gene makes the population produce
// its substrate in proportion to its size, its CPROD and the gene's mean
// allele value.
class SynthesisStrategySimple : public SynthesisStrategy {
public:
    void synthesize(_PolymorphPopulation& population) override;
};
