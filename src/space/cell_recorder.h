#pragma once

#include <cstdint>

class Environment;
class Lattice3D;

// Where the lattice post-step sends the state of every cell once its
// movements are committed (the history of the run). Kept abstract so the
// space subsystem knows nothing of statistics files.
class CellRecorder {
public:
    virtual ~CellRecorder() = default;
    // Population sizes and substrate concentrations of the cell. Calls for
    // different cells may come from several threads at once.
    virtual void recordCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) = 0;
    // Allele spectra of the cell's populations (monomorph model only), once
    // every cell's sizes are recorded, in cell order on one thread.
    virtual void recordSpectra(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) = 0;
    // The same for every cell of `lattice`, as if recordSpectra were called
    // for each in cell order, on up to `threads` threads.
    virtual void recordLatticeSpectra(const Lattice3D& lattice, int threads) = 0;
};
