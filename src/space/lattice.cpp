#include "space/lattice.h"

#include "space/environment.h"

Lattice3D::Lattice3D(uint64_t nx, uint64_t ny, uint64_t nz, int dimension)
    : nx_(nx), ny_(ny), nz_(nz), dimension_(dimension),
      neighbourCount_(dimension == 1 ? 2 : dimension == 2 ? 4 : 6), cells_(nx * ny * nz) {}

Lattice3D::~Lattice3D() = default;

Environment* Lattice3D::getCell(uint64_t x, uint64_t y, uint64_t z) const {
    if (x >= nx_ || y >= ny_ || z >= nz_) return nullptr;
    return cells_[flatIndex(x, y, z)].get();
}

void Lattice3D::setCell(uint64_t x, uint64_t y, uint64_t z, std::unique_ptr<Environment> cell) {
    if (x >= nx_ || y >= ny_ || z >= nz_) return;
    cells_[flatIndex(x, y, z)] = std::move(cell);
}

Environment* Lattice3D::neighbour(int axis, int step) const {
    std::array<uint64_t, 3> at = cursor_;
    // Stepping below 0 wraps to the largest count, which getCell rejects.
    at[axis] += static_cast<uint64_t>(static_cast<int64_t>(step));
    return getCell(at[0], at[1], at[2]);
}
