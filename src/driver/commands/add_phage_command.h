#pragma once

#include <optional>
#include <string>

#include "population/phage_release.h"

struct ModelContext;

// Reads "LOCATION:(i,j,k); P_SIZE:n; TYPE:t; VIRULENCE:v" (keys in any case,
// POP_SIZE for P_SIZE). Without a LOCATION before the other items the command
// is reported and nothing is returned. A value that is not a number stops
// the run.
std::optional<PhageRelease> parseAddPhage(const std::string& value, int dimension);

// ADD_PHAGE: reads the release, finds its cell, adds the phages and records
// the event. Before the lattice exists no cell can be found.
void runAddPhage(const std::string& value, const ModelContext& context);
