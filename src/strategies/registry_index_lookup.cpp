/*
 * Wraps the two name-to-id functions in lambdas, which settle the overload; each call fills its
 * registry if needed.
 */
#include "strategies/registry_index_lookup.h"

#include "strategies/synthesis_registry.h"
#include "strategies/trophic_registry.h"

StrategyIndexLookup registryIndexLookup() {
    return {[](const std::string& name) { return increaserIndex(name); },
            [](const std::string& name) { return synthesisStrategyIndex(name); }};
}
