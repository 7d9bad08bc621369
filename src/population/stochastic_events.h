#pragma once

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"

struct ModelContext;

// The random genetic events of one cell during a stochastic iteration, after
// the iteration has drawn which of them happen there; each is called in the
// order mutation, transfer, loss. Each records its event text, if it has
// one, at the context's iteration. A cell the lattice lacks is skipped.

// Mutation of one of the cell's populations (event without a cell prefix).
void mutateAtRandom(const CellCoordinates& cell, const ModelContext& context);
// Transfer between the cell's populations, with the given group chances.
void transferAtRandom(const CellCoordinates& cell, const ModelContext& context, const GroupChances& chances);
// Gene loss of one of the cell's populations, with the given group chances.
void loseGenesAtRandom(const CellCoordinates& cell, const ModelContext& context, const GroupChances& chances);
