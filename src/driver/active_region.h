#pragma once

#include "core/cell_coordinates.h"
#include "driver/orv_processor.h"

// The box of cells that iterations visit and that commands act in.

// True when the cell lies inside the processor's active region.
bool inActiveRegion(const OrvProcessor3D& processor, const CellCoordinates& cell);

// The lattice's cell at these coordinates; null before the lattice exists or
// outside it.
Environment* cellAt(const OrvProcessor3D& processor, const CellCoordinates& cell);

// Calls visit(coordinates, cell) for every existing cell of the active region,
// x outermost, then y, then z.
template <typename Visit>
void forEachRegionCell(const OrvProcessor3D& processor, Visit&& visit) {
    if (!processor.lattice) return;
    for (uint64_t x = processor.regionBegin[0]; x < processor.regionEnd[0]; ++x) {
        for (uint64_t y = processor.regionBegin[1]; y < processor.regionEnd[1]; ++y) {
            for (uint64_t z = processor.regionBegin[2]; z < processor.regionEnd[2]; ++z) {
                if (Environment* cell = processor.lattice->getCell(x, y, z)) visit(CellCoordinates{x, y, z}, *cell);
            }
        }
    }
}
