#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"
#include "population/population_genome.h"

class Community;

// What a GENE_LOSS command asks for.
struct GeneLossRequest {
    CellCoordinates cell{0, 0, 0};
    std::optional<int> population; // registry position counted from 1; the cell's first when absent
    PopulationGenome::GeneNumberLists genes; // by group, numbers counted from 0
    double share = 0;
};

// The loss in a cell: a share of the population becomes a population without
// the listed genes. Returns the event text; refusals (unknown population
// number, a kind the cell lacks, a share outside 0..1) are reported and
// return nothing. A share above 1 is reported and taken as 1.
std::optional<std::string> applyGeneLoss(const GeneLossRequest& request, Community& registry, Community& cell,
                                         const SubstrateCounts& counts);
