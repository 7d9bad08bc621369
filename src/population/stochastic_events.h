#pragma once

#include "core/cell_coordinates.h"

class OrvProcessor3D;

// The random genetic events of one cell during a stochastic iteration, after
// the iteration has drawn which of them happen there; each is called in the
// order mutation, transfer, loss. Each records its event text, if it has
// one, at the current iteration. A cell the lattice lacks is skipped.

// Mutation of one of the cell's populations (event without a cell prefix).
void mutateAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor);
// Transfer between the cell's populations, with the group chances of the
// processor's HGT settings.
void transferAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor);
// Gene loss of one of the cell's populations, with the group chances of the
// processor's gene-loss settings.
void loseGenesAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor);
