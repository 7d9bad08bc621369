#pragma once

#include <optional>
#include <string>

class Community;
class PolymorphPopulation;

// A new allelic value for one gene of a population: the gene's spectrum gains
// `toValue` carried by a share `share` of the population (relative to the
// organisms already there), the other values keep their proportions.

// Mutates the gene and returns the event text
// "Mutation: gene <number> (type <type>) from <from> to <to> position were
// transfered <share*100>%", the number as stored (from 0). When the genome has
// no such gene (reported by the genome) nothing changes and nothing is
// returned.
std::optional<std::string> reportMutation(PolymorphPopulation& population, int type, int number, float fromValue,
                                          float toValue, float share);

// Share of a random mutant in a population of `size`:
// 10 * mutationDensity / size, kept within [1e-6, 1].
float mutantShare(double mutationDensity, double size);

// One random mutation in a cell: a population (any kind), a gene group
// (N, S or P), a gene of it, a new value within the gene's bounds and the
// value it starts from are drawn in this order. Returns the event text, or
// nothing when the cell has no population, the population has fewer than the
// minimal number of organisms, or the group has no gene. The mutation
// density is the cell's parameter.
std::optional<std::string> mutateAtRandom(Community& cell);
