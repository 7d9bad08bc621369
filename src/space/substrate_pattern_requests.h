#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "space/substrate_patterns.h"

class Lattice3D;

// What SUB_CYCLE and SUB_WAVE ask for: where, which substrate, how much, how
// long; a cycle's period, a wave's way of meeting the lattice's end.
struct PatternRequest {
    CellCoordinates cell{0, 0, 0};
    std::string type; // "N", "S", or empty when no substrate was named
    int number = -1;  // counted from 1
    float concentration = 0;
    int duration = 0;
    int period = 1000000;
    int waveType = SubstrateWave::REFLECTED_UP;
};

// A periodic substrate in the lattice, started at iteration `step`; returns
// the event text, or nothing when the lattice refuses the pattern.
std::optional<std::string> startSubstrateCycle(Lattice3D& lattice, const PatternRequest& request, int step);
// A substrate wave; the same.
std::optional<std::string> startSubstrateWave(Lattice3D& lattice, const PatternRequest& request);
