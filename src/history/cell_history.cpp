#include "history/cell_history.h"

#include <algorithm>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

namespace {

// Room for `extra` more values, growing by a quarter rather than doubling:
// a history is held for a whole swap period in every cell, and doubling
// would leave up to half of it unused.
template <class T>
void makeRoom(std::vector<T>& list, std::size_t extra) {
    const std::size_t needed = list.size() + extra;
    if (needed <= list.capacity()) return;
    list.reserve(std::max(needed, list.capacity() + list.capacity() / 4 + 4));
}

} // namespace

void CellHistory::record(const Environment& cell) {
    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    const std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    const std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    makeRoom(sizes_, populations.size());
    makeRoom(concentrations_, ns.size() + ss.size());
    makeRoom(ends_, 1);
    for (PolymorphPopulation* population : populations) sizes_.push_back(population->getSize());
    concentrations_.insert(concentrations_.end(), ns.begin(), ns.end());
    const auto nsEnd = static_cast<uint32_t>(concentrations_.size());
    concentrations_.insert(concentrations_.end(), ss.begin(), ss.end());
    ends_.push_back(StepEnds{static_cast<uint32_t>(sizes_.size()), nsEnd,
                             static_cast<uint32_t>(concentrations_.size())});
}

void CellHistory::clear() {
    sizes_.clear();
    concentrations_.clear();
    ends_.clear();
}
