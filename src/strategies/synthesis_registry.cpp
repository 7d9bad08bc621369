#include "strategies/synthesis_registry.h"

#include <iostream>

#include "strategies/plugin_loader.h"
#include "strategies/synthesis_strategy_simple.h"

namespace {

// Gives each strategy class a plain function of the type the registry stores; its address also
// serves to recognise the built-in.
template <class Strategy>
SynthesisStrategy* make() {
    return new Strategy();
}

// Runs the factory; a faulty plug-in that makes no object is reported and
// replaced by the default strategy.
std::unique_ptr<SynthesisStrategy> build(SynthesisRegistry::Factory factory, const std::string& label,
                                         std::ostream& err) {
    std::unique_ptr<SynthesisStrategy> strategy(factory());
    if (!strategy) {
        err << "Warning! The factory of the synthesis strategy made no object:\t" << label
            << "\n\t(use default)\n";
        strategy = std::make_unique<SynthesisStrategySimple>();
    }
    return strategy;
}

} // namespace

SynthesisRegistry& synthesisRegistry() {
    // Built on the first call, so users do not depend on the initialisation order of globals in
    // other source files.
    static SynthesisRegistry registry;
    return registry;
}

void registerBuiltinSynthesisStrategies(SynthesisRegistry& registry) {
    registry.add("SIMPLE", make<SynthesisStrategySimple>);
}

void fillSynthesisRegistry(SynthesisRegistry& registry, const std::filesystem::path& pluginRoot,
                           std::ostream& out, std::ostream& err) {
    if (registry.filled()) return;
    // Built-ins must go in first: add() keeps the first registration, so a plug-in that calls
    // itself "SIMPLE" is turned down.
    registerBuiltinSynthesisStrategies(registry);
    loadPlugins(
        pluginRoot, SYNTHESIS_PLUGINS,
        [&registry](const std::string& name, void* factory) {
            // The loader passes an untyped address, so the cast holds only for functions with
            // exactly the Factory signature. The result tells the loader whether the name was
            // taken.
            return registry.add(name, reinterpret_cast<SynthesisRegistry::Factory>(factory));
        },
        out, err);
    // Set last: if loading throws, the registry still counts as unfilled and a later call tries
    // again, where adding a name already present has no effect.
    registry.markFilled();
}

void ensureSynthesisRegistryFilled() {
    // Every new population asks; the plug-in directory (a system call) is
    // looked up only when the registry is still empty.
    if (synthesisRegistry().filled()) return;
    fillSynthesisRegistry(synthesisRegistry(), defaultPluginRoot(), std::cout, std::cerr);
}

std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const SynthesisRegistry& registry,
                                                           const std::string& name, std::ostream& err) {
    if (SynthesisRegistry::Factory factory = registry.find(name)) return build(factory, name, err);
    err << "Warning! (SynthesisStrategies:103)\t"
        << "Can't find the synthesis strategy:\t" << name << "\n\t(use default)\n";
    return std::make_unique<SynthesisStrategySimple>();
}

std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const SynthesisRegistry& registry, int id,
                                                           std::ostream& err) {
    // With "SIMPLE" as the only entry, id 0 is found, while -1 and 1 fall through to the default.
    if (SynthesisRegistry::Factory factory = registry.findById(id)) {
        return build(factory, std::to_string(id), err);
    }
    err << "Warning! (SynthesisStrategies:103)\t"
        << "Can't find the synthesis strategy by ssID:\t" << id << "\n\t(use default)\n";
    return std::make_unique<SynthesisStrategySimple>();
}

int synthesisStrategyIndex(const SynthesisRegistry& registry, const std::string& name, std::ostream& err) {
    int id = registry.index(name);
    // Passing the -1 on to creation by id gives a second warning and the default strategy.
    if (id < 0) err << "Bad synthesis strategy index!\n";
    return id;
}

std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const std::string& name) {
    ensureSynthesisRegistryFilled();
    return createSynthesisStrategy(synthesisRegistry(), name, std::cerr);
}

bool isBuiltinSynthesisStrategy(int id) {
    ensureSynthesisRegistryFilled();
    // Compares factory addresses, so a plug-in's id gives false whatever its name. An id out of
    // range yields null, which equals no factory. A further built-in would have to be added to
    // this comparison.
    return synthesisRegistry().findById(id) == make<SynthesisStrategySimple>;
}

bool namesSimpleSynthesisStrategy(const std::string& name) {
    ensureSynthesisRegistryFilled();
    return synthesisRegistry().find(name) == make<SynthesisStrategySimple>;
}

std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(int id) {
    ensureSynthesisRegistryFilled();
    return createSynthesisStrategy(synthesisRegistry(), id, std::cerr);
}

int synthesisStrategyIndex(const std::string& name) {
    ensureSynthesisRegistryFilled();
    return synthesisStrategyIndex(synthesisRegistry(), name, std::cerr);
}
