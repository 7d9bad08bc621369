/*
 * Appends a cell's population sizes and substrate concentrations to flat lists, and marks where
 * each step ends so that the accessors can slice them.
 */
#include "history/cell_history.h"

#include "history/quarter_growth.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

void CellHistory::record(const Environment& cell) {
    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    const std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    const std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    reserveByQuarter(sizes_, populations.size());
    reserveByQuarter(concentrations_, ns.size() + ss.size());
    reserveByQuarter(ends_, 1);
    for (PolymorphPopulation* population : populations) sizes_.push_back(population->getSize());
    concentrations_.insert(concentrations_.end(), ns.begin(), ns.end());
    // Taken between the two inserts, because the SS values follow the NS values in the same list.
    const auto nsEnd = static_cast<uint32_t>(concentrations_.size());
    concentrations_.insert(concentrations_.end(), ss.begin(), ss.end());
    // Ends count from the start of the lists: two steps of three populations give the size ends 3
    // and 6.
    ends_.push_back(StepEnds{static_cast<uint32_t>(sizes_.size()), nsEnd,
                             static_cast<uint32_t>(concentrations_.size())});
}

void CellHistory::clear() {
    sizes_.clear();
    concentrations_.clear();
    ends_.clear();
}
