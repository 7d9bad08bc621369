/*
 * Finds registry positions through a cached map from genome identifier to index.
 */
#include "history/registry_lookup.h"

#include "population/community.h"
#include "population/polymorph_population.h"

int RegistryLookup::indexOf(const Community& registry, const PolymorphPopulation& population) {
    const auto& entries = registry.getPopulations();
    // Only the entry count is compared, so identifiers changed in place need invalidate() first.
    if (known_ != entries.size()) {
        first_.clear();
        // For identifiers A, B, A, try_emplace keeps A at 0, not 2.
        for (std::size_t i = 0; i < entries.size(); ++i)
            first_.try_emplace(entries[i]->getGenome().getID(), static_cast<int>(i));
        known_ = entries.size();
    }
    const auto found = first_.find(population.getGenome().getID());
    return found == first_.end() ? -1 : found->second;
}
