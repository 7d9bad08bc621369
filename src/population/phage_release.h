#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"

class Community;

// What an ADD_PHAGE command asks for: phages of one type and virulence put
// into one cell (coordinates counted from 0).
struct PhageRelease {
    CellCoordinates cell{0, 0, 0};
    double size = 0;
    int type = 1; // counted from 1; the phage gene number is type - 1
    float virulence = 10;
};

// Puts the phages into the registry and into the cell's community (only
// 10 phages or more) and returns the event text, which is due whatever the
// size. A type outside 1..31 is reported and nothing is returned.
std::optional<std::string> addPhage(const PhageRelease& release, Community& registry, Community& cell);
