#include "space/lattice.h"

#include <algorithm>

#include "core/checkpoint_types.h"

#include "space/environment.h"
#include "space/organism_transport.h"
#include "space/population_model.h"
#include "space/spectra_merge.h"
#include "space/substrate_transport.h"
#include "space/transport_buffers.h"

Lattice3D::Lattice3D(uint64_t nx, uint64_t ny, uint64_t nz, int dimension, int modelType)
    : nx_(nx), ny_(ny), nz_(nz), dimension_(dimension), modelType_(modelType),
      populationModel_(makePopulationModel(modelType)),
      neighbourCount_(dimension == 1 ? 2 : dimension == 2 ? 4 : 6), cells_(nx * ny * nz),
      inside_(nx * ny * nz, 0), buffers_(nx * ny * nz, nullptr), bufferStore_(nx * ny * nz),
      transport_(std::make_unique<OrganismTransport>()) {
    // For a 4 x 3 x 2 grid the strides are 6, 2 and 1: the x+1 neighbour of flat position 7 is 13.
    const int64_t strides[3] = {static_cast<int64_t>(ny * nz), static_cast<int64_t>(nz), 1};
    for (int axis = 0; axis < 3; ++axis) {
        step_[2 * axis] = -strides[axis];
        step_[2 * axis + 1] = strides[axis];
    }
    const std::array<uint64_t, 3> sizes{nx, ny, nz};
    // An empty grid never enters this loop, which keeps positionOf from dividing by zero.
    for (uint64_t flat = 0; flat < inside_.size(); ++flat) {
        const std::array<uint64_t, 3> at = positionOf(flat);
        uint8_t bits = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // Bit 2 * axis is the minus side and the next bit the plus side, matching directions
            // 1..6 less one. A corner cell at 0,0,0 in a 2 x 2 x 1 grid gets bits 1 and 3, so 10.
            if (at[axis] > 0) bits |= static_cast<uint8_t>(1u << (2 * axis));
            if (at[axis] + 1 < sizes[axis]) bits |= static_cast<uint8_t>(1u << (2 * axis + 1));
        }
        inside_[flat] = bits;
    }
    // The single-threaded paths use entry 0 of the scratch lists, so one entry must exist from the
    // start.
    reserveThreads(1);
}

Lattice3D::~Lattice3D() = default;

Environment* Lattice3D::getCell(uint64_t x, uint64_t y, uint64_t z) const {
    // Each coordinate is checked separately because a flat index alone could hide an overrun: with
    // nz 2, z = 2 would land on the next y.
    if (x >= nx_ || y >= ny_ || z >= nz_) return nullptr;
    return cells_[flatIndex(x, y, z)].get();
}

void Lattice3D::setCell(uint64_t x, uint64_t y, uint64_t z, std::unique_ptr<Environment> cell) {
    // The cell was passed by value, so one aimed outside the grid is destroyed on return.
    if (x >= nx_ || y >= ny_ || z >= nz_) return;
    cells_[flatIndex(x, y, z)] = std::move(cell);
}

void Lattice3D::releaseCells(int threads) {
    const int64_t cells = static_cast<int64_t>(cellCount());
    const auto release = [this](int64_t flat) {
        const auto at = static_cast<std::size_t>(flat);
        // The borrowed pointer is cleared before the storage it points to goes. The arrays keep
        // their length, so later lookups find null.
        buffers_[at] = nullptr;
        bufferStore_[at].reset();
        cells_[at].reset();
    };
    if (threads > 1 && cells > 1) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t flat = 0; flat < cells; ++flat) release(flat);
    } else {
        for (int64_t flat = 0; flat < cells; ++flat) release(flat);
    }
}

Environment* Lattice3D::neighbour(int axis, int step) const {
    std::array<uint64_t, 3> at = cursor_;
    // Stepping below 0 wraps to the largest count, which getCell rejects.
    at[axis] += static_cast<uint64_t>(static_cast<int64_t>(step));
    return getCell(at[0], at[1], at[2]);
}

int64_t Lattice3D::neighbourIndex(int direction) const {
    if (direction < 1 || direction > 6) return -1;
    std::array<uint64_t, 3> at = cursor_;
    // Direction 5 gives axis 2 and, being odd, the step down: z-1.
    const int axis = (direction - 1) / 2;
    at[axis] += direction % 2 == 1 ? static_cast<uint64_t>(-1) : 1; // wraps below 0 to a rejected count
    if (at[0] >= nx_ || at[1] >= ny_ || at[2] >= nz_) return -1;
    return static_cast<int64_t>(flatIndex(at[0], at[1], at[2]));
}

void Lattice3D::releaseStepStorage() {
    std::fill(buffers_.begin(), buffers_.end(), nullptr);
    for (std::unique_ptr<CellBuffer>& buffer : bufferStore_) buffer.reset();
    mergeScratch_.clear();
    transport_ = std::make_unique<OrganismTransport>();
}

// The lists only grow, so existing scratch is kept. Run it before a parallel region, whose threads
// index the lists by thread number.
void Lattice3D::reserveThreads(int threads) {
    const std::size_t count = static_cast<std::size_t>(threads < 1 ? 1 : threads);
    while (substrateTransports_.size() < count) substrateTransports_.push_back(std::make_unique<SubstrateTransport>());
    while (mergeScratch_.size() < count) mergeScratch_.push_back(std::make_unique<SpectraMergeScratch>());
}

CellBuffer* Lattice3D::getBuffer(uint64_t x, uint64_t y, uint64_t z) const {
    if (x >= nx_ || y >= ny_ || z >= nz_) return nullptr;
    return buffers_[flatIndex(x, y, z)];
}

CellBuffer* Lattice3D::neighbourBuffer(int direction) const {
    const int64_t at = neighbourIndex(direction);
    return at < 0 ? nullptr : buffers_[static_cast<uint64_t>(at)];
}

int64_t Lattice3D::cellNumber(const Environment* cell) const {
    // Without this test a null argument would match the first empty slot.
    if (cell == nullptr) return -1;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == cell) return static_cast<int64_t>(i);
    return -1;
}

Environment* Lattice3D::cellOfNumber(int64_t number) const {
    return number >= 0 && static_cast<std::size_t>(number) < cells_.size() ? cells_[number].get() : nullptr;
}

void Lattice3D::save(CheckpointWriter& archive) const {
    archive(static_cast<uint64_t>(cells_.size()));
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const Environment* own = cells_[i].get();
        // A population lives in its own cell; another cell is looked for
        // only when it does not.
        const auto number = [&](const Environment* cell) {
            return cell == own ? static_cast<int64_t>(i) : cellNumber(cell);
        };
        archive(own != nullptr);
        if (own) own->save(archive, number);
    }
    archive(patterns_);
}

void Lattice3D::load(CheckpointReader& archive) {
    uint64_t count = 0;
    archive(count);
    // Thrown before a cell is changed, whereas a mismatch found in the loop leaves the earlier
    // cells already loaded.
    if (count != cells_.size()) throw cereal::Exception("the lattice has another number of cells");
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        bool present = false;
        archive(present);
        if (present != (cells_[i] != nullptr)) throw cereal::Exception("the lattice has other cells");
        // Cells are filled in place, so a number can resolve to a cell whose own contents are
        // still to be read.
        if (present) cells_[i]->load(archive, [this](int64_t number) { return cellOfNumber(number); });
    }
    archive(patterns_);
}
