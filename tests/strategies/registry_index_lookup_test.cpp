/*
 * Checks that registryIndexLookup gives the same ids as the process-wide registries, and -1 for a
 * name that belongs to the other registry.
 */
#include "strategies/registry_index_lookup.h"

#include <gtest/gtest.h>

#include "strategies/synthesis_registry.h"
#include "strategies/trophic_registry.h"
#include "support/capture_stderr.h"

namespace {

TEST(RegistryIndexLookup, AsksTheTrophicAndSynthesisRegistriesForIds) {
    const StrategyIndexLookup lookup = registryIndexLookup();
    EXPECT_EQ(lookup.trophicIndex("LIEBIG"), increaserIndex("LIEBIG"));
    EXPECT_GE(lookup.trophicIndex("LIEBIG"), 0);
    EXPECT_EQ(lookup.synthesisIndex("SIMPLE"), synthesisStrategyIndex("SIMPLE"));
    // Failed lookups report on std::cerr; capturing it keeps the test output quiet.
    CaptureStderr err;
    EXPECT_EQ(lookup.trophicIndex("SIMPLE"), -1);
    EXPECT_EQ(lookup.synthesisIndex("LIEBIG"), -1);
}

} // namespace
