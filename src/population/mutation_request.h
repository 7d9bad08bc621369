#pragma once

#include <optional>
#include <string>

#include "core/cell_coordinates.h"

class Community;

// What a MUTATION command asks for.
struct MutationRequest {
    CellCoordinates cell{0, 0, 0};
    int population = 0; // registry position counted from 1; 0 when not given
    int type = 0;       // gene type code: 0 N, 1 S, 2 P, 5 CH
    int geneNumber = 1; // counted from 1
    float fromValue = 0;
    float toValue = 0;
    double share = 0;
};

// Mutates the registry entry and the cell's population of that kind alike
// and returns the event text, prefixed with the cell. A population below the
// minimal size gives a warning as the event and changes nothing. Refusals
// (unknown population number, a kind the cell lacks, a negative share, a
// gene the genome lacks) are reported and return nothing.
std::optional<std::string> applyMutation(const MutationRequest& request, Community& registry, Community& cell);
