#pragma once

#include <array>
#include <cstdint>

#include "core/cell_coordinates.h"
#include "space/lattice.h"

// The box of cells that iterations visit and that commands act in: from
// `begin` (included) to `end` (excluded) along x, y and z. The model's
// initialisation makes it the whole lattice.
struct ActiveRegion {
    std::array<uint64_t, 3> begin{};
    std::array<uint64_t, 3> end{};

    bool contains(const CellCoordinates& cell) const {
        for (std::size_t axis = 0; axis < cell.size(); ++axis)
            if (cell[axis] < begin[axis] || cell[axis] >= end[axis]) return false;
        return true;
    }

    // Calls visit(coordinates, cell) for every existing cell of the region,
    // x outermost, then y, then z.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(begin, end);
    }

    template <typename Visit>
    void forEachCell(const Lattice3D& lattice, Visit&& visit) const {
        for (uint64_t x = begin[0]; x < end[0]; ++x)
            for (uint64_t y = begin[1]; y < end[1]; ++y)
                for (uint64_t z = begin[2]; z < end[2]; ++z)
                    if (Environment* cell = lattice.getCell(x, y, z)) visit(CellCoordinates{x, y, z}, *cell);
    }
};
