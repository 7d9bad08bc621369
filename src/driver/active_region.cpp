/*
 * Tests cells against a box that includes regionBegin but not regionEnd on each axis, and looks
 * them up in the lattice.
 */
#include "driver/active_region.h"

bool inActiveRegion(const OrvProcessor3D& processor, const CellCoordinates& cell) {
    for (std::size_t axis = 0; axis < cell.size(); ++axis) {
        if (cell[axis] < processor.regionBegin[axis] || cell[axis] >= processor.regionEnd[axis]) return false;
    }
    return true;
}

Environment* cellAt(const OrvProcessor3D& processor, const CellCoordinates& cell) {
    return processor.lattice ? processor.lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
}
