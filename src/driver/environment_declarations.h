#pragma once

#include <string>

class OrvProcessor3D;

// The structured declarations of the lattice and its substrates: DIMENSION,
// FLOW and the substrate counts, concentrations, inflows and volume, which
// together complete the model's substrate set.

// DIMENSION = 3D: 20x20x10 (also 2D: 50x50, 1D: 100).
void parseDimension(const std::string& value, OrvProcessor3D& processor);
// FLOW = 0.2, (0.1, 0.2) or (0.1, 0.2, 0.3); also the SET_FLOW command.
void parseFlow(const std::string& value, OrvProcessor3D& processor);

void declareVolume(const std::string& value, OrvProcessor3D& processor);
void declareNonspecificCount(const std::string& value, OrvProcessor3D& processor);
void declareSpecificCount(const std::string& value, OrvProcessor3D& processor);
void declareInflow(const std::string& value, OrvProcessor3D& processor);
void declareNonspecificConcentrations(const std::string& value, OrvProcessor3D& processor);
void declareSpecificConcentrations(const std::string& value, OrvProcessor3D& processor);

// Bits of OrvProcessor3D::substrateFlags: which pieces of the substrate set
// have been declared. All five make the set complete.
enum SubstrateFlag : int {
    NonspecificCountDeclared = 1,
    SpecificCountDeclared = 2,
    VolumeDeclared = 4,
    NonspecificConcentrationsDeclared = 8,
    SpecificConcentrationsDeclared = 16,
    SubstrateSetComplete = 31,
};
