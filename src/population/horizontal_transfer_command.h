#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"
#include "population/population_genome.h"

class Community;
class OrvProcessor3D;

// What a HORIZONTAL_TRANSFER command asks for.
struct TransferRequest {
    CellCoordinates cell{0, 0, 0};
    int acceptor = 1; // registry positions counted from 1
    int donor = 1;
    PopulationGenome::GeneNumberLists genes; // by group, numbers counted from 0
    double size = 0;
    AlleleChoice allele;
};

// Reads "LOCATION:(i,j,k); ACCEPTOR:a; DONOR:d; GENE_TYPE:t; SUB_NUM:k,l,...;
// P_SIZE:x; ALLELE:GREATEST:i" (keys in any case, POP_SIZE for P_SIZE).
// SUB_NUM numbers join the group of the last GENE_TYPE before them (S when
// there is none). Without a LOCATION first the command is reported and
// nothing is returned. A value that is not a number stops the run.
std::optional<TransferRequest> parseTransfer(const std::string& value, int dimension);

// What a transfer did: its event text and whether the registry received a
// new entry (the last one).
struct TransferOutcome {
    std::string event;
    bool made = false;
};

// The transfer in a cell's community, or, with no cell, among the registry's
// own entries (then no population loses organisms). Unknown acceptor or
// donor numbers and a negative size are reported and return nothing.
std::optional<TransferOutcome> applyTransfer(const TransferRequest& request, Community& registry, Community* cell,
                                             const SubstrateCounts& counts);

// HORIZONTAL_TRANSFER as the command dispatcher calls it. A new registry
// entry is given, with no organisms, to every other cell of the active region.
void horizontalTransferCommand(const std::string& value, OrvProcessor3D& processor);
