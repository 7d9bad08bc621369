#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/cell_coordinates.h"

class Community;
class Environment;
class OrvProcessor3D;

// What an ADD_PHAGE command asks for: phages of one type and virulence put
// into one cell (coordinates counted from 0).
struct PhageRelease {
    CellCoordinates cell{0, 0, 0};
    double size = 0;
    int type = 1; // counted from 1; the phage gene number is type - 1
    float virulence = 10;
};

// Reads "LOCATION:(i,j,k); P_SIZE:n; TYPE:t; VIRULENCE:v" (keys in any case,
// POP_SIZE for P_SIZE). Without a LOCATION before the other items the command
// is reported and nothing is returned. A value that is not a number stops
// the run.
std::optional<PhageRelease> parseAddPhage(const std::string& value, int dimension);

// Puts the phages into the registry and into the cell's community (only
// 10 phages or more) and returns the event text, which is due whatever the
// size. A type outside 1..31 is reported and nothing is returned.
std::optional<std::string> addPhage(const PhageRelease& release, Community& registry, Community& cell);

// The cell at some coordinates, null when the lattice has none there.
using CellFinder = std::function<Environment*(const CellCoordinates&)>;
// Records an event text at the current iteration.
using EventRecorder = std::function<void(const std::string&)>;

// The whole command: reading, finding the cell, adding, recording.
void runAddPhage(const std::string& value, int dimension, Community& registry, const CellFinder& findCell,
                 const EventRecorder& recordEvent);

// ADD_PHAGE as the command dispatcher calls it.
void addPhageCommand(const std::string& value, OrvProcessor3D& processor);
