#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"
#include "population/population_genome.h"

class Community;

// What a HORIZONTAL_TRANSFER command asks for.
struct TransferRequest {
    CellCoordinates cell{0, 0, 0};
    int acceptor = 1; // registry positions counted from 1
    int donor = 1;
    PopulationGenome::GeneNumberLists genes; // by group, numbers counted from 0
    double size = 0;
    AlleleChoice allele;
};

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
