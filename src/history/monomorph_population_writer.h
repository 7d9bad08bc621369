#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class OrvHistory3D;
class PolymorphPopulation;

// "statistics/monomorph_population/X.Y.Z.monomorphPopN_on_GGGGGG_generation.txt",
// the generation padded with zeros to six digits.
std::string monomorphPopulationPath(uint64_t x, uint64_t y, uint64_t z, std::size_t position,
                                    unsigned long long generation);

// The snapshot of one population: its genotypes with their allele values,
// share and size, or the one line of a dead population. `iteration` is the
// counter shown in the closing line.
void writeMonomorphPopulation(std::ostream& out, PolymorphPopulation& population, long long iteration);

// One snapshot file per cell and population, named with the generation of
// the swap (the iteration counter minus one).
void writeMonomorphPopulations(const OrvHistory3D& history);
