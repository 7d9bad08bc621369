#pragma once

#include <cstdint>
#include <string>

#include "strategies/fitness_landscape.h"

// Where the in/out-breeding strategy writes its files, and how.

// The prefix put before every output file name: empty, or "D//" when
// "dirName.txt" in the working directory starts with the word D. D is created
// (with its parents) when missing; a D that cannot be created is reported once
// on std::cerr and the files go to the working directory.
std::string resolveOutputPrefix();

// Output file names of population k at growth counter g.
std::string fitnessViewFileName(const std::string& prefix, int populationIndex, int64_t generation);
std::string peakFileName(const std::string& prefix, int populationIndex);
std::string zoneFileName(const std::string& prefix, int populationIndex);

// Writes the grid of one phase to path, replacing the file. A file this
// process last wrote with the same landscape and phase, and that is still
// there, is left as it is: its content would not change.
void writeFitnessViewFile(const std::string& path, const FitnessLandscape& landscape, int phase);

// Creates path holding text (no line end) unless a file of that name exists.
void writeFileOnce(const std::string& path, const std::string& text);
