#pragma once

// Everything a strategy plug-in library needs: the two strategy interfaces,
// the population interface and the three functions a library exports.
// The contract is described in docs/plugins.md.

#include <string>

#include "microcosm/increaser.h"
#include "microcosm/population_interface.h"
#include "microcosm/synthesis_strategy.h"

#define MICROCOSM_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// A trophic plug-in (in plugin/trophic) exports this: a new object created
// with `new`, owned and deleted by the program from then on.
MICROCOSM_PLUGIN_EXPORT Increaser* IncreaserFactory();

// A synthesis plug-in (in plugin/synthesis) exports this, on the same terms.
MICROCOSM_PLUGIN_EXPORT SynthesisStrategy* SynthesisStrategyFactory();

// Every plug-in exports this: the name its strategy is registered under
// (what a script writes after INCREASER = or SYNTHESIZER =).
MICROCOSM_PLUGIN_EXPORT std::string PluginName();

}

// Pointer types of the three exports, as the program resolves them.
using IncreaserFactoryFunction = Increaser* (*)();
using SynthesisStrategyFactoryFunction = SynthesisStrategy* (*)();
using PluginNameFunction = std::string (*)();
