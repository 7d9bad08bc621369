#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/cell_coordinates.h"

class Community;
class OrvProcessor3D;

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

// Whether a cell lies in the active region.
using RegionTest = std::function<bool(const CellCoordinates&)>;

// Reads "LOCATION:(i,j,k); POP:n; GENE_TYPE:t; SUB_NUM:k; FROM:a; TO:b;
// COUNT:s" (keys in any case, POPULATION for POP). LOCATION comes first:
// another item before it, while the first cell lies in the active region,
// ends the command with a message (nothing returned). Items that follow a
// location outside the active region are ignored. A value that is not a
// number stops the run.
std::optional<MutationRequest> parseMutation(const std::string& value, int dimension, const RegionTest& inRegion);

// Mutates the registry entry and the cell's population of that kind alike
// and returns the event text, prefixed with the cell. A population below the
// minimal size gives a warning as the event and changes nothing. Refusals
// (unknown population number, a kind the cell lacks, a negative share, a
// gene the genome lacks) are reported and return nothing.
std::optional<std::string> applyMutation(const MutationRequest& request, Community& registry, Community& cell);

// MUTATION as the command dispatcher calls it.
void mutationCommand(const std::string& value, OrvProcessor3D& processor);
