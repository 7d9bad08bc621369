#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/population_genome.h"

class Community;
class PolymorphPopulation;

// Horizontal gene transfer: organisms of an acceptor population receive genes
// of a donor population of the same cell and become a population of their
// own (or join the population that already has their genome identifier).

// Which of the donor's allele values a single transfer carries: counted from
// the largest value (fromTop 1) or by position from the smallest (fromTop -1),
// as the gene's spectrum chooses values.
struct AlleleChoice {
    int fromTop = 1;
    int index = 1;
};

// The genome of the receiving organisms: a monomorphic copy of the
// acceptor's genome with the listed N, S and P genes (by group, numbers from
// 0; the I and CH lists are ignored and cleared). One listed gene in all is a
// single transfer carrying the allele `choice` names; more (or none) make a
// multiple transfer carrying the donor's dominant values. Genes the donor
// lacks and genes the acceptor has already are reported and dropped, so on
// return `genes` holds exactly the genes added.
PopulationGenome transferredGenome(const PolymorphPopulation& acceptor, const PolymorphPopulation& donor,
                                   PopulationGenome::GeneNumberLists& genes, const AlleleChoice& choice);

// Chances of the three gene groups (N, S, P) to take part in a random
// transfer or loss.
using GroupChances = std::array<float, 3>;

// The substrate counts that registry templates are sized by.
struct SubstrateCounts {
    int nonspecific = 0;
    int specific = 0;
};

// One random transfer in a cell (`where` names it in the event). Draws the
// acceptor and the donor (two different populations when there are two or
// more), then per group whether it takes part, how many of the donor's genes
// and from which position, and one of each gene's values. The receiving
// organisms are a thousandth of the acceptor (at most 1e6) and join the
// registry and the cell; the acceptor loses them. Returns the event text, or
// nothing when the cell has no population, a phage was drawn or no gene was
// chosen.
std::optional<std::string> transferAtRandom(const CellCoordinates& where, Community& cell, Community& registry,
                                            const GroupChances& chances, const SubstrateCounts& counts);
