/*
 * Finds populations and registry indices across a cell's own community and the declared one, by
 * handing both to the free functions of the same names; without a lattice or an environment the
 * answer is -1.
 */
#include "driver/orv_processor.h"
#include "population/registry_lookup.h"
#include "space/environment.h"

int OrvProcessor3D::findCellPopulation(const CellCoordinates& cell, int registryIndex) const {
    const Environment* environment = lattice ? lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
    return environment ? ::findCellPopulation(environment->getCommunity(), declaredCommunity, registryIndex) : -1;
}

int OrvProcessor3D::findRegistryIndex(const CellCoordinates& cell, int cellIndex) const {
    const Environment* environment = lattice ? lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
    return environment ? ::findRegistryIndex(declaredCommunity, environment->getCommunity(), cellIndex) : -1;
}
