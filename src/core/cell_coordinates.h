#pragma once

#include <array>
#include <cstdint>
#include <string>

using CellCoordinates = std::array<uint64_t, 3>;

// Reads a 1-based cell written (i,j,k), (i,j) or i according to the model's
// dimension into 0-based coordinates. A text with the wrong number of
// coordinates writes "Wrong dimension of cell!" and leaves `cell` as it was.
// A coordinate 0 gives the largest count: no cell of the lattice.
void parseCellCoordinates(const std::string& text, int dimension, CellCoordinates& cell);

// "(i,j,k)" counted from 1, as a script writes the cell.
std::string describeCell(const CellCoordinates& cell);
