#pragma once

class Community;

// A cell's populations and the registry's entries are matched by genome
// identifier (all eight integers): a cell may hold kinds in another order
// than the registry, or lack some.

// Position in `cell` of the first population with the identifier of registry
// entry `registryIndex`; -1 when there is none or the index is not an entry.
int findCellPopulation(const Community& cell, const Community& registry, int registryIndex);

// Position in `registry` of the first entry with the identifier of the cell's
// population `cellIndex`; -1 when there is none or the index is not a
// population of the cell.
int findRegistryIndex(const Community& registry, const Community& cell, int cellIndex);
