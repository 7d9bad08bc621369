#pragma once

class OrvHistory3D;

// Appends the held steps to every cell's "_popSize.txt" file (one column per
// registry entry, 0 where the cell lacks it) and their lattice sums to
// "popSize.txt"; keeps the sums as the history's totals table for the rest
// of the swap. Without `cellFiles` only "popSize.txt" and the totals.
void writePopSizes(OrvHistory3D& history, bool cellFiles = true);
