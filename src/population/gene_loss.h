#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"

class Community;

// Gene loss: organisms of a population lose some of their genes and become a
// population of their own (or join the population that already has their
// genome identifier).

// One random loss in a cell (`where` names it in the event). Draws the
// population (any kind); when a thousandth of it (at most 1e6) is at least
// the minimal size, draws per group (N, S, P) whether it loses genes, how
// many and from which position. Organisms keeping at least one N, S or P gene
// join the registry and the cell and leave the population. Returns the event
// text, which is due whenever the cell has a population.
std::optional<std::string> loseGenesAtRandom(const CellCoordinates& where, Community& cell, Community& registry,
                                             const GroupChances& chances, const SubstrateCounts& counts);
