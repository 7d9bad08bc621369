#pragma once

#include <string>

#include "population/population_genome.h"

// The per-group lists of gene numbers that gene transfer and gene loss act
// on: how commands write them and how events count them.

// A number counted from 1 as counted from 0 (the smallest int stays itself,
// which is no gene number either).
int countedFromZero(int number);

// GENE_TYPE of the transfer and loss commands: "N" group 0, "P" group 2,
// any other text group 1 (S). Blanks and letter case do not matter.
int metabolicGroupOf(const std::string& text);

// SUB_NUM: comma-separated gene numbers counted from 1 (an optional sign
// allowed), appended as number - 1. A piece that is not a number stops the
// run.
void appendGeneNumbers(const std::string& text, std::vector<int>& numbers);

// "(NS utilization - a genes, SS utilization - b genes, SS synthesis - c genes)"
// with the lengths of the N, S and P lists.
std::string describeGeneCounts(const PopulationGenome::GeneNumberLists& lists);

// True when one of the N, S and P lists holds a number.
bool anyMetabolicGene(const PopulationGenome::GeneNumberLists& lists);
