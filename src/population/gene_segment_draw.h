#pragma once

#include <array>
#include <vector>

#include "core/model_parameters.h"

class PopulationGenome;

// The random choices shared by stochastic gene transfer and gene loss: whether
// a gene group takes part, and which contiguous run of its genes is taken.

// Chance about `probability`: one draw r from the process generator, true
// when r is a multiple of trunc(1 / probability). A probability that is not
// positive makes no draw and is false; 1 or more is always true (after its
// draw).
bool drawsOneIn(float probability);

// Mean and dispersion of the Beta draw of the run length, per gene group
// (0 N, 1 S, 2 P), from the model's parameters.
using RunLengthShape = BetaShape;
RunLengthShape runLengthShape(const BetaDrawParameters& beta, int group);

// Draws u = trunc(drawBeta((upper - 1) * mean + 1, dispersion * m, 1, upper))
// genes (m the group's gene count; u kept within 0..m), then a start position
// (no draw when u == m) and returns the numbers of the u genes from there.
// A group without genes gives an empty list without any draw.
std::vector<int> drawGeneRun(const PopulationGenome& genome, int group, int upper, const RunLengthShape& shape);
