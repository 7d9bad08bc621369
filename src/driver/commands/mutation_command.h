#pragma once

#include <optional>
#include <string>

#include "driver/commands/argument_list.h"
#include "population/mutation_request.h"

struct ModelContext;

// Reads "LOCATION:(i,j,k); POP:n; GENE_TYPE:t; SUB_NUM:k; FROM:a; TO:b;
// COUNT:s" (keys in any case, POPULATION for POP). LOCATION comes first:
// another item before it, while the first cell lies in the active region,
// ends the command with a message (nothing returned). Items that follow a
// location outside the active region are ignored. A value that is not a
// number stops the run.
std::optional<MutationRequest> parseMutation(const std::string& value, int dimension, const RegionTest& inRegion);

// MUTATION: reads the request, finds its cell, mutates and records the event.
void runMutation(const std::string& value, const ModelContext& context);
