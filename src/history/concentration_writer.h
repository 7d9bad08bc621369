#pragma once

#include <cstdint>
#include <string>

class OrvHistory3D;

// Monomorph model: one allele concentration table per gene of every
// population, per cell under "statistics/monomorph_concentration/" and over
// the lattice per registry entry under
// "statistics/global_monomorph_concentration/".

std::string cellConcentrationPath(uint64_t x, uint64_t y, uint64_t z, std::size_t position,
                                  const std::string& geneName);
std::string globalConcentrationPath(std::size_t registryIndex, const std::string& geneName);

// Tables of the cell's populations, headed by their step-0 spectra.
void initCellConcentrations(OrvHistory3D& history, uint64_t x, uint64_t y, uint64_t z);
// Tables of the registry entries, headed by their step-0 lattice spectra.
void initGlobalConcentrations(OrvHistory3D& history);
// New allele values of the last held step become columns of the cell tables
// of populations whose genotype count changed since their last widening.
void widenCellConcentrations(OrvHistory3D& history);
// Appends the held steps to the cell tables.
void writeCellConcentrations(OrvHistory3D& history);
// New allele values of the last held step become columns of the global tables.
void widenGlobalConcentrations(OrvHistory3D& history);
// Appends the held steps to the global tables, as shares of the registry
// entry's lattice total; then empties both spectra stores and releases the
// totals table.
void writeGlobalConcentrations(OrvHistory3D& history);
