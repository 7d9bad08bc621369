/*
 * Pins down the ids, classes and messages that the trophic and synthesis registries give for
 * strategy names. The tests either fill a local registry and pass a string stream for messages, or
 * use the process-wide registries and redirect std::cerr. The two kinds differ on an unknown name:
 * creating an increaser returns null silently, while creating a synthesis strategy warns and
 * returns the default. An index lookup gives -1 with a message in both.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include "strategies/in_out_breeding_increaser.h"
#include "strategies/increasers.h"
#include "strategies/strategy_registries.h"
#include "strategies/synthesis_registry.h"
#include "strategies/synthesis_strategy_simple.h"
#include "strategies/trophic_registry.h"

namespace {

TrophicRegistry builtinIncreasers() {
    TrophicRegistry registry;
    registerBuiltinIncreasers(registry);
    return registry;
}

SynthesisRegistry builtinSynthesisStrategies() {
    SynthesisRegistry registry;
    registerBuiltinSynthesisStrategies(registry);
    return registry;
}

TEST(TrophicRegistry, BuiltinNamesHaveTheirIdsAndClasses) {
    // Ids follow byte-wise name order; '_' sorts after the capitals.
    struct Case {
        const char* name;
        // The position among all registered names, so a new name shifts the id of each name sorted
        // after it. INOUT is 4 and IN_OUT is 5 because at the third character 'O' (0x4F) is below
        // '_' (0x5F).
        int id;
        const std::type_info& type;
    } cases[] = {
        {"HILL_1_3", 0, typeid(LiebigIncreaser)},
        {"HILL_1_3_P", 1, typeid(LiebigIncreaserPenalty)},
        {"INH", 2, typeid(InhibitoryIncreaser)},
        {"INHIBITORY", 3, typeid(InhibitoryIncreaser)},
        {"INOUT", 4, typeid(InOutBreedingIncreaser)},
        {"IN_OUT", 5, typeid(InOutBreedingIncreaser)},
        {"LIEBIG", 6, typeid(LiebigIncreaser)},
        {"LIEBIG_P", 7, typeid(LiebigIncreaserPenalty)},
        {"LIEBIG_PENALTY", 8, typeid(LiebigIncreaserPenalty)},
        {"PALOX", 9, typeid(SymbioticIncreaser)},  // not the penalised PALOX_P
        {"PALOX_P", 10, typeid(PaloxIncreaserPenalty)},
        {"PALOX_PENALTY", 11, typeid(PaloxIncreaserPenalty)},
        {"SEMI_INH", 12, typeid(SemiInhibitoryIncreaser)},
        {"SEMI_INHIBITORY", 13, typeid(SemiInhibitoryIncreaser)},
        {"SYMBIOTIC", 14, typeid(SymbioticIncreaser)},
    };
    TrophicRegistry registry = builtinIncreasers();
    // Equal size, together with finding each listed name below, shows that no name outside the
    // table is registered.
    EXPECT_EQ(registry.size(), std::size(cases));
    std::ostringstream err;
    for (const Case& c : cases) {
        EXPECT_EQ(increaserIndex(registry, c.name, err), c.id) << c.name;
        auto increaser = createIncreaser(registry, c.name, err);
        ASSERT_TRUE(increaser) << c.name;
        // On a dereferenced polymorphic object typeid gives the dynamic type, so this demands the
        // exact class; an object of a derived class would not match.
        EXPECT_EQ(typeid(*increaser), c.type) << c.name;
    }
    EXPECT_EQ(err.str(), "");
}

TEST(TrophicRegistry, UnknownAndMiscasedNamesAreNotRegistered) {
    TrophicRegistry registry = builtinIncreasers();
    // Names match exactly: case is not folded and the trailing space in the third one is not
    // trimmed.
    for (const char* name : {"symbiotic", "Symbiotic", "SYMBIOTIC ", "", "Virus increaser"}) {
        std::ostringstream err;
        EXPECT_FALSE(createIncreaser(registry, name, err)) << name;
        EXPECT_EQ(err.str(), "") << "the caller reports an unknown name";
        // Creation ran first on the same stream and left it empty, so the message checked next
        // comes from the index lookup alone.
        EXPECT_EQ(increaserIndex(registry, name, err), -1) << name;
        EXPECT_EQ(err.str(), "Bad increaser index!\n");
    }
}

TEST(SynthesisRegistry, SimpleIsTheOnlyBuiltin) {
    SynthesisRegistry registry = builtinSynthesisStrategies();
    std::ostringstream err;
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(synthesisStrategyIndex(registry, "SIMPLE", err), 0);
    auto byName = createSynthesisStrategy(registry, "SIMPLE", err);
    auto byId = createSynthesisStrategy(registry, 0, err);
    EXPECT_EQ(typeid(*byName), typeid(SynthesisStrategySimple));
    EXPECT_EQ(typeid(*byId), typeid(SynthesisStrategySimple));
    EXPECT_EQ(err.str(), "");
}

TEST(SynthesisRegistry, UnknownNamesAndIdsFallBackToTheDefaultWithAWarning) {
    SynthesisRegistry registry = builtinSynthesisStrategies();
    for (const char* name : {"simple", "NONE"}) {
        std::ostringstream err;
        auto strategy = createSynthesisStrategy(registry, name, err);
        ASSERT_TRUE(strategy);
        EXPECT_EQ(typeid(*strategy), typeid(SynthesisStrategySimple));
        // The whole text is compared, tabs and line breaks included, so any change of wording in
        // the registry shows up here.
        EXPECT_EQ(err.str(), std::string("Warning! (SynthesisStrategies:103)\tCan't find the synthesis strategy:\t") +
                                 name + "\n\t(use default)\n");
        std::ostringstream indexErr;
        EXPECT_EQ(synthesisStrategyIndex(registry, name, indexErr), -1);
        EXPECT_EQ(indexErr.str(), "Bad synthesis strategy index!\n");
    }
    // With one strategy registered only id 0 exists; these lie just below, just above and far
    // beyond it.
    for (int id : {-1, 1, 1000}) {
        std::ostringstream err;
        auto strategy = createSynthesisStrategy(registry, id, err);
        ASSERT_TRUE(strategy);
        EXPECT_EQ(typeid(*strategy), typeid(SynthesisStrategySimple));
        EXPECT_EQ(err.str(), "Warning! (SynthesisStrategies:103)\tCan't find the synthesis strategy by ssID:\t" +
                                 std::to_string(id) + "\n\t(use default)\n");
    }
}

// The process-wide registries, as the rest of the program reaches them: they
// fill themselves on first use and report on the error stream.
TEST(ProcessRegistries, FillOnceAndReportOnTheErrorStream) {
    std::ostringstream err;
    std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
    fillStrategyRegistries();
    // The second call must add nothing; the size taken next is compared with that of a registry
    // filled once.
    fillStrategyRegistries();
    const std::size_t trophicNames = trophicRegistry().size();
    int symbiotic = increaserIndex("SYMBIOTIC");
    int unknown = increaserIndex("symbiotic");
    bool created = createIncreaser("PALOX") != nullptr;
    auto fallback = createSynthesisStrategy("simple");
    // Restored before the checks, because ASSERT_TRUE can leave the function early and std::cerr
    // would then keep a pointer to the buffer of a destroyed stream.
    std::cerr.rdbuf(saved);

    EXPECT_EQ(trophicNames, builtinIncreasers().size());
    EXPECT_EQ(symbiotic, 14);
    EXPECT_EQ(unknown, -1);
    EXPECT_TRUE(created);
    ASSERT_TRUE(fallback);
    // Just the two lookups with lower-case names wrote anything, in the order they were called.
    EXPECT_EQ(err.str(),
              "Bad increaser index!\n"
              "Warning! (SynthesisStrategies:103)\tCan't find the synthesis strategy:\tsimple\n\t(use default)\n");
}

} // namespace
