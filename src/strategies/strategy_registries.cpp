/*
 * Fills both process registries and decides, from names alone, whether a pair of strategies keeps
 * to its own cell. The decision uses private registries that hold only built-ins, so plug-ins
 * loaded into the process registries do not change it.
 */
#include "strategies/strategy_registries.h"

#include "strategies/synthesis_registry.h"
#include "strategies/trophic_registry.h"

#include <iostream>

void fillStrategyRegistries(const std::filesystem::path& pluginRoot) {
    fillTrophicRegistry(trophicRegistry(), pluginRoot, std::cout, std::cerr);
    fillSynthesisRegistry(synthesisRegistry(), pluginRoot, std::cout, std::cerr);
}

void fillStrategyRegistries() {
    ensureTrophicRegistryFilled();
    ensureSynthesisRegistryFilled();
}

bool growsWithinItsCell(const std::string& trophicName, const std::string& synthesisName) {
    static const TrophicRegistry trophicBuiltins = [] {
        TrophicRegistry registry;
        registerBuiltinIncreasers(registry);
        return registry;
    }();
    static const SynthesisRegistry synthesisBuiltins = [] {
        SynthesisRegistry registry;
        registerBuiltinSynthesisStrategies(registry);
        return registry;
    }();
    // Both names are built-ins, so they must be refused before the lookup below accepts them.
    if (trophicName == "IN_OUT" || trophicName == "INOUT") return false;
    // An empty name is no obstacle: ("", "SIMPLE") gives true, while ("LIEBIG", "OTHER") gives
    // false.
    if (!trophicName.empty() && trophicBuiltins.find(trophicName) == nullptr) return false;
    return synthesisName.empty() || synthesisBuiltins.find(synthesisName) != nullptr;
}
