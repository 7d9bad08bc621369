/*
 * Translates positions between two communities by comparing whole genome identifiers. The given
 * index is checked, the identifier is read from one community, and the other is scanned from the
 * front, so the lowest position wins among equal identifiers.
 */
#include "population/registry_lookup.h"

#include "population/community.h"
#include "population/polymorph_population.h"

namespace {

int firstWithIdentifier(const Community& community, const GenomeID& id) {
    const auto& populations = community.getPopulations();
    for (std::size_t k = 0; k < populations.size(); ++k) {
        if (populations[k]->getGenome().getID() == id) return static_cast<int>(k);
    }
    return -1;
}

bool isPosition(const Community& community, int index) {
    return index >= 0 && index < community.getPopulationCount();
}

} // namespace

int findCellPopulation(const Community& cell, const Community& registry, int registryIndex) {
    // Must come first, because the subscript below does no range check.
    if (!isPosition(registry, registryIndex)) return -1;
    return firstWithIdentifier(cell, registry.getPopulations()[registryIndex]->getGenome().getID());
}

int findRegistryIndex(const Community& registry, const Community& cell, int cellIndex) {
    if (!isPosition(cell, cellIndex)) return -1;
    return firstWithIdentifier(registry, cell.getPopulations()[cellIndex]->getGenome().getID());
}
