#pragma once

#include <string>

class OrvHistory3D;

// Path of the biography file of registry entry `index` (0-based): the
// declared population name, or beyond the declared names a prefix by kind
// ("Pop", "Inf", "Phage") and index + 1.
std::string populationBiographyPath(const OrvHistory3D& history, std::size_t index);
// That label alone.
std::string populationLabel(const OrvHistory3D& history, std::size_t index);

// Creates every biography file (substrates, then registry entries) with its
// header: the label and one "(X, Y, Z)" field per cell.
void writeBiographyHeaders(const OrvHistory3D& history);
// Appends one line per held step to every biography file: the step number,
// then the value of every cell ("0" for a population the cell lacks).
void printForEachSubstrateAndPopulationStatistics(const OrvHistory3D& history);
