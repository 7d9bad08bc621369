#include "strategies/strategy_registries.h"

#include "strategies/synthesis_registry.h"
#include "strategies/trophic_registry.h"

void fillStrategyRegistries() {
    ensureTrophicRegistryFilled();
    ensureSynthesisRegistryFilled();
}
