#include "history/cell_history.h"

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

void CellHistory::record(const Environment& cell) {
    sizes_.appendStepWith([&cell](std::vector<double>& values) {
        for (PolymorphPopulation* population : cell.getCommunity().getPopulations())
            values.push_back(population->getSize());
    });
    ns_.appendStep(cell.getSubstrates().nsConcentration);
    ss_.appendStep(cell.getSubstrates().ssConcentration);
}

void CellHistory::clear() {
    sizes_.clear();
    ns_.clear();
    ss_.clear();
}
