#pragma once

#include "population/population_genome.h"

// The growth step goes through every combination of one allele per gene: in
// the spectra model over the N and S genes, at every step; in the monomorph
// model over the genes of all five groups, each combination held in memory
// as a genotype by every cell. These bounds keep one population within what
// a step can go through and what memory can hold.
inline constexpr double kMaxSpectraCombinations = 100000000;
inline constexpr double kMaxGenotypesPerPopulation = 10000000;
inline constexpr double kMaxGenotypesInLattice = 20000000;

// Allele combinations of `genome` that the growth step of `modelType` (1
// monomorph, otherwise spectra) enumerates: the product of the genes' allele
// counts (0 when a gene has no allele; 1 for a population without N, S or P
// genes, which does not grow). A double, so that no product overflows.
double alleleCombinations(const PopulationGenome& genome, int modelType);

// The most combinations the growth step of `modelType` accepts for one population.
double maxAlleleCombinations(int modelType);
