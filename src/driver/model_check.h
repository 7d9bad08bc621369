#pragma once

#include <optional>
#include <ostream>
#include <string>

class OrvProcessor3D;

// The memory the declared model will take once built and running, in bytes:
// every cell with its substrates and its copy of every declared population
// (every genotype, in the monomorph model), and the history's records of
// every cell between two swaps. A rough figure, on the side of too much.
double estimatedModelBytes(const OrvProcessor3D& processor);
// The memory this process may still take, in bytes: the least of what its
// control group leaves, what its address-space limit leaves and what the
// machine has available; none when no limit is known.
std::optional<double> availableMemoryBytes();
// Why the model does not fit into the memory available (giving the estimate
// and what is available), or nothing when it fits.
std::string memoryShortage(const OrvProcessor3D& processor);

// What a built model would run, for --check: its lattice, substrates,
// populations with the allele combinations (or genotypes) each growth step
// goes through, the commands with their iterations, the memory the model
// holds now and the files and bytes one iteration adds to the output.
void printModelCheck(const OrvProcessor3D& processor, std::ostream& out);
