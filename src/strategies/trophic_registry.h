#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "microcosm/increaser.h"
#include "strategies/strategy_registry.h"

using TrophicRegistry = StrategyRegistry<Increaser>;

// The trophic registry of the process.
TrophicRegistry& trophicRegistry();

// Registers the built-in trophic strategies under all their names.
void registerBuiltinIncreasers(TrophicRegistry& registry);

// Built-ins first, then the libraries in pluginRoot/trophic.
// Does nothing when the registry is already filled.
void fillTrophicRegistry(TrophicRegistry& registry, const std::filesystem::path& pluginRoot,
                         std::ostream& out, std::ostream& err);

// Fills the process registry from the current directory unless it is filled.
void ensureTrophicRegistryFilled();

// A new strategy of that name (exact, case-sensitive), or null when none is
// registered; the caller reports the unknown name. A factory that makes no
// object (a faulty plug-in) is reported on `err`.
std::unique_ptr<Increaser> createIncreaser(const TrophicRegistry& registry, const std::string& name,
                                           std::ostream& err);
// The same on the process registry, reporting on std::cerr.
std::unique_ptr<Increaser> createIncreaser(const std::string& name);

// The strategy id of the name: its position in byte-wise name order. For an
// unknown name writes "Bad increaser index!" on `err` and returns -1.
int increaserIndex(const TrophicRegistry& registry, const std::string& name, std::ostream& err);
// The same on the process registry, reporting on std::cerr.
int increaserIndex(const std::string& name);
