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
