#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "microcosm/synthesis_strategy.h"
#include "strategies/strategy_registry.h"

using SynthesisRegistry = StrategyRegistry<SynthesisStrategy>;

// The synthesis registry of the process.
SynthesisRegistry& synthesisRegistry();

// Registers the built-in synthesis strategies ("SIMPLE").
void registerBuiltinSynthesisStrategies(SynthesisRegistry& registry);

// Built-ins first, then the libraries in pluginRoot/synthesis.
// Does nothing when the registry is already filled.
void fillSynthesisRegistry(SynthesisRegistry& registry, const std::filesystem::path& pluginRoot,
                           std::ostream& out, std::ostream& err);

// Fills the process registry from the current directory unless it is filled.
void ensureSynthesisRegistryFilled();

// A new strategy of that name (exact, case-sensitive). An unknown name is
// reported on `err` and gives the default strategy, and so does a factory that
// makes no object (a faulty plug-in): the result is never null.
std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const SynthesisRegistry& registry,
                                                           const std::string& name, std::ostream& err);

// The same by strategy id (position in byte-wise name order); an id out of
// range is reported and gives the default strategy.
std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const SynthesisRegistry& registry, int id,
                                                           std::ostream& err);

// The strategy id of the name, or -1 after "Bad synthesis strategy index!" on
// `err`.
int synthesisStrategyIndex(const SynthesisRegistry& registry, const std::string& name, std::ostream& err);

// The three on the process registry, reporting on std::cerr.
std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(const std::string& name);
std::unique_ptr<SynthesisStrategy> createSynthesisStrategy(int id);
int synthesisStrategyIndex(const std::string& name);
// True when the id names a built-in strategy of the process registry (made
// by the program, not by a plug-in library).
bool isBuiltinSynthesisStrategy(int id);
// True when the name makes the built-in SIMPLE strategy of the process
// registry without a warning.
bool namesSimpleSynthesisStrategy(const std::string& name);
