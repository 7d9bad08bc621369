#pragma once

#include <vector>

#include "population/genotype.h"
#include "population/mutation_schedule.h"

// What a firing mutation event does to a population's genotype list: it picks
// a genotype of non-zero size, a gene and a new allele value, moves a share of
// the genotype's organisms to a mutant carrying that value, and merges the
// mutant into a genotype with the same alleles or appends it.
//
// Fields holding -1 are drawn from the process generator in the order
// genotype, group, position, share, new value (scheduled form) or genotype,
// group, position, new value, share (random form). The new value is drawn
// from relative changes of the old one, weighted towards small changes.
//
// An event does nothing when the list has no genotype of non-zero size, when
// the chosen group has no genes, or (with a message) when a given genotype
// index or gene position does not exist or the share lies outside 0..1.

// Writes every random choice into `event`.
void applyScheduledEvent(MutationEvent& event, GenotypeList& genotypes);
// Leaves `event` as it is.
void applyRandomEvent(const MutationEvent& event, GenotypeList& genotypes);

// Relative changes a new value is chosen from, for old value `value` and a
// direction of +1 (upwards, towards min(upperBound, 2 * value)) or -1
// (downwards, towards max(lowerBound, 0)), in steps of stepWidth; the bound
// itself is always the last candidate.
std::vector<float> valueCandidates(float value, int direction, float lowerBound, float upperBound,
                                   float stepWidth);

// 30 x (1 - x)^4 for each candidate x, scaled to sum 1 (empty when the sum is
// not a positive number).
std::vector<double> candidateWeights(const std::vector<float>& candidates);
