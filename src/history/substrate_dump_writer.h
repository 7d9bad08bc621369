#pragma once

class OrvHistory3D;

// Appends to "dump.substr.txt" one line per held step with the
// volume-weighted lattice mean of every substrate, in single precision.
void writeSubstrateDump(const OrvHistory3D& history);
// Appends to every cell's "_dump.substr.txt" one line per held step with the
// cell's concentrations.
void writeCellSubstrateDumps(const OrvHistory3D& history);
