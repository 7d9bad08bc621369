/*
 * Holds the process-wide table of trophic strategies and makes Increaser objects from it. The
 * overloads without a registry argument fill the process registry on demand and forward to those
 * that take one. There is no default strategy here: creation can return null, and the caller has
 * to deal with it.
 */
#include "strategies/trophic_registry.h"

#include <iostream>

#include "strategies/in_out_breeding_increaser.h"
#include "strategies/increasers.h"
#include "strategies/plugin_loader.h"

namespace {

template <class Strategy>
Increaser* make() {
    return new Strategy();
}

} // namespace

TrophicRegistry& trophicRegistry() {
    static TrophicRegistry registry;
    return registry;
}

// Synonyms are entries of their own with a shared factory, so they have different ids: among the
// built-ins alone, "HILL_1_3" is 0 and "LIEBIG" is 6, though both make a LiebigIncreaser.
void registerBuiltinIncreasers(TrophicRegistry& registry) {
    registry.add("SYMBIOTIC", make<SymbioticIncreaser>);
    registry.add("PALOX", make<SymbioticIncreaser>);
    registry.add("LIEBIG", make<LiebigIncreaser>);
    registry.add("HILL_1_3", make<LiebigIncreaser>);
    registry.add("LIEBIG_P", make<LiebigIncreaserPenalty>);
    registry.add("LIEBIG_PENALTY", make<LiebigIncreaserPenalty>);
    registry.add("HILL_1_3_P", make<LiebigIncreaserPenalty>);
    registry.add("PALOX_P", make<PaloxIncreaserPenalty>);
    registry.add("PALOX_PENALTY", make<PaloxIncreaserPenalty>);
    registry.add("INHIBITORY", make<InhibitoryIncreaser>);
    registry.add("INH", make<InhibitoryIncreaser>);
    registry.add("SEMI_INHIBITORY", make<SemiInhibitoryIncreaser>);
    registry.add("SEMI_INH", make<SemiInhibitoryIncreaser>);
    registry.add("IN_OUT", make<InOutBreedingIncreaser>);
    registry.add("INOUT", make<InOutBreedingIncreaser>);
}

void fillTrophicRegistry(TrophicRegistry& registry, const std::filesystem::path& pluginRoot,
                         std::ostream& out, std::ostream& err) {
    if (registry.filled()) return;
    // Goes before the plug-ins because the first registration of a name wins, so no library can
    // replace a built-in.
    registerBuiltinIncreasers(registry);
    loadPlugins(
        pluginRoot, TROPHIC_PLUGINS,
        [&registry](const std::string& name, void* factory) {
            // The cast relies on the library's function having the Factory signature; false
            // reports a taken name to the loader.
            return registry.add(name, reinterpret_cast<TrophicRegistry::Factory>(factory));
        },
        out, err);
    // Marked only after loading, so an exception on the way leaves the registry open to another
    // attempt.
    registry.markFilled();
}

void ensureTrophicRegistryFilled() {
    // Every new population asks; the plug-in directory (a system call) is
    // looked up only when the registry is still empty.
    if (trophicRegistry().filled()) return;
    fillTrophicRegistry(trophicRegistry(), defaultPluginRoot(), std::cout, std::cerr);
}

std::unique_ptr<Increaser> createIncreaser(const TrophicRegistry& registry, const std::string& name,
                                           std::ostream& err) {
    TrophicRegistry::Factory factory = registry.find(name);
    // Null comes back for an unknown name and for a factory that makes nothing; only the second
    // case leaves a line on err.
    if (factory == nullptr) return nullptr;
    std::unique_ptr<Increaser> increaser(factory());
    if (!increaser) err << "Warning! The factory of the increaser made no object:\t" << name << "\n";
    return increaser;
}

std::unique_ptr<Increaser> createIncreaser(const std::string& name) {
    ensureTrophicRegistryFilled();
    return createIncreaser(trophicRegistry(), name, std::cerr);
}

int increaserIndex(const TrophicRegistry& registry, const std::string& name, std::ostream& err) {
    // An id holds only while no name is added: a plug-in named "AAA" would move "HILL_1_3" from 0
    // to 1.
    int id = registry.index(name);
    if (id < 0) err << "Bad increaser index!\n";
    return id;
}

int increaserIndex(const std::string& name) {
    // Without this, a call before the first fill would search an empty table and give -1 even for
    // built-ins.
    ensureTrophicRegistryFilled();
    return increaserIndex(trophicRegistry(), name, std::cerr);
}
