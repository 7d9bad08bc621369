#pragma once

#include <filesystem>

// Fills the trophic registry, then the synthesis registry: built-in strategies
// first, then the plug-in libraries below the current directory. Called once
// when the run starts; later calls change nothing.
void fillStrategyRegistries();
// The same with the plug-in libraries of pluginRoot/trophic and
// pluginRoot/synthesis.
void fillStrategyRegistries(const std::filesystem::path& pluginRoot);
