#pragma once

#include <cstddef>
#include <map>

#include "population/genome_id.h"

class Community;
class PolymorphPopulation;

// Registry position of a population: the first registry entry whose genome
// identifier equals the population's. The table is rebuilt whenever the
// registry has grown, and on request.
class RegistryLookup {
public:
    // -1 when no registry entry has the identifier.
    int indexOf(const Community& registry, const PolymorphPopulation& population);
    // Forget the table (identifiers may have changed).
    void invalidate() { known_ = static_cast<std::size_t>(-1); }

private:
    std::map<GenomeID, int> first_;
    std::size_t known_ = static_cast<std::size_t>(-1);
};
