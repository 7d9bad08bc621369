#pragma once

#include <filesystem>
#include <string>

// Fills the trophic registry, then the synthesis registry: built-in strategies
// first, then the plug-in libraries below the current directory. Called once
// when the run starts; later calls change nothing.
void fillStrategyRegistries();
// The same with the plug-in libraries of pluginRoot/trophic and
// pluginRoot/synthesis.
void fillStrategyRegistries(const std::filesystem::path& pluginRoot);

// Whether a population with these strategies grows using nothing but its own
// cell, so that cells may step at the same time on several threads. The
// built-ins do, except in/out breeding, which shares its fitness landscapes
// between cells and writes files the first time a population of any cell
// reaches a zone; a plug-in may keep any state, so it is not assumed to.
bool growsWithinItsCell(const std::string& trophicName, const std::string& synthesisName);
