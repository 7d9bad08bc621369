#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Environment;

// The grid of cells of the model, x outermost, then y, then z. Coordinates
// are 0-based. The lattice owns its cells; the neighbour accessors are
// relative to a cursor cell that the lattice step moves over the grid.
class Lattice3D {
public:
    Lattice3D(uint64_t nx, uint64_t ny, uint64_t nz, int dimension);
    virtual ~Lattice3D();
    Lattice3D(const Lattice3D&) = delete;
    Lattice3D& operator=(const Lattice3D&) = delete;

    uint64_t getSizeX() const { return nx_; }
    uint64_t getSizeY() const { return ny_; }
    uint64_t getSizeZ() const { return nz_; }
    uint64_t cellCount() const { return nx_ * ny_ * nz_; }
    int getDimension() const { return dimension_; }
    // 2 neighbours in one dimension, 4 in two, 6 otherwise.
    int getNeighbourCount() const { return neighbourCount_; }

    // The cell, or null outside the grid.
    Environment* getCell(uint64_t x, uint64_t y, uint64_t z) const;
    // Puts a cell in place, replacing (and destroying) any earlier one.
    void setCell(uint64_t x, uint64_t y, uint64_t z, std::unique_ptr<Environment> cell);

    void setCursor(uint64_t x, uint64_t y, uint64_t z) { cursor_ = {x, y, z}; }
    const std::array<uint64_t, 3>& getCursor() const { return cursor_; }

    // Neighbours of the cursor cell; null where the neighbour would lie outside.
    Environment* cellXMinus() const { return neighbour(0, -1); }
    Environment* cellXPlus() const { return neighbour(0, +1); }
    Environment* cellYMinus() const { return neighbour(1, -1); }
    Environment* cellYPlus() const { return neighbour(1, +1); }
    Environment* cellZMinus() const { return neighbour(2, -1); }
    Environment* cellZPlus() const { return neighbour(2, +1); }

    // Position of a cell in x-major order (x outermost, z fastest).
    uint64_t flatIndex(uint64_t x, uint64_t y, uint64_t z) const { return (x * ny_ + y) * nz_ + z; }

private:
    Environment* neighbour(int axis, int step) const;

    uint64_t nx_, ny_, nz_;
    int dimension_;
    int neighbourCount_;
    std::array<uint64_t, 3> cursor_{0, 0, 0};
    std::vector<std::unique_ptr<Environment>> cells_;
};
