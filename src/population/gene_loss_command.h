#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"
#include "population/population_genome.h"

class Community;
class OrvProcessor3D;

// What a GENE_LOSS command asks for.
struct GeneLossRequest {
    CellCoordinates cell{0, 0, 0};
    std::optional<int> population; // registry position counted from 1; the cell's first when absent
    PopulationGenome::GeneNumberLists genes; // by group, numbers counted from 0
    double share = 0;
};

// Reads "LOCATION:(i,j,k); POP:n; GENE_TYPE:t; SUB_NUM:k,l,...; COUNT:s"
// (keys in any case, POPULATION for POP). SUB_NUM numbers join the group of
// the last GENE_TYPE before them (S when there is none). Without a LOCATION
// first the command is reported and nothing is returned. A value that is not
// a number stops the run.
std::optional<GeneLossRequest> parseGeneLoss(const std::string& value, int dimension);

// The loss in a cell: a share of the population becomes a population without
// the listed genes. Returns the event text; refusals (unknown population
// number, a kind the cell lacks, a share outside 0..1) are reported and
// return nothing. A share above 1 is reported and taken as 1.
std::optional<std::string> applyGeneLoss(const GeneLossRequest& request, Community& registry, Community& cell,
                                         const SubstrateCounts& counts);

// GENE_LOSS as the command dispatcher calls it.
void geneLossCommand(const std::string& value, OrvProcessor3D& processor);
