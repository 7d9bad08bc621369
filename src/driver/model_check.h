#pragma once

#include <ostream>

class OrvProcessor3D;

// What a built model would run, for --check: its lattice, substrates,
// populations with the allele combinations (or genotypes) each growth step
// goes through, the commands with their iterations, the memory the model
// holds now and the files and bytes one iteration adds to the output.
void printModelCheck(const OrvProcessor3D& processor, std::ostream& out);
