#pragma once

// The population a synthesis strategy works on. Its interface is declared in
// "microcosm/population_interface.h"; strategies that only pass it along need
// no more than this name.
class _PolymorphPopulation;

// A synthesis strategy: decides how much of each specific substrate a
// population produces in one step, and stores it in the population.
//
// Virtual table order (part of the plug-in contract): synthesize, destructor.
// The destructor is virtual so that the program can release every strategy,
// built-in or from a plug-in, through this interface.
class SynthesisStrategy {
public:
    virtual void synthesize(_PolymorphPopulation& population) = 0;

    virtual ~SynthesisStrategy() = default;
};
