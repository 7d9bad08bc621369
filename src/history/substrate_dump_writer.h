#pragma once

#include <vector>

class OrvHistory3D;

// Appends to "dump.substr.txt" one line per held step with the
// volume-weighted lattice mean of every substrate, in single precision.
void writeSubstrateDump(const OrvHistory3D& history);
// The values of those lines: per held step, every nonspecific (`ns`) and
// specific (`ss`) lattice mean, step after step.
void latticeMeanConcentrations(const OrvHistory3D& history, std::vector<float>& ns, std::vector<float>& ss);
// Appends to every cell's "_dump.substr.txt" one line per held step with the
// cell's concentrations.
void writeCellSubstrateDumps(const OrvHistory3D& history);
