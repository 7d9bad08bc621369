#include "strategies/synthesis_strategy_simple.h"

// The production rule needs the population classes and arrives with them.
void SynthesisStrategySimple::synthesize(_PolymorphPopulation&) {}
