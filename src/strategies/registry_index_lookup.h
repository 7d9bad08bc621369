#pragma once

#include "population/strategy_index_lookup.h"

// Strategy ids from the process's trophic and synthesis registries, for
// genomes built from strategy names.
StrategyIndexLookup registryIndexLookup();
