#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "space/substrate_patterns.h"
#include "space/substrate_snapshot.h"

class CellBuffer;
class CellRecorder;
class Environment;
class OrganismTransport;
class PopulationModel;
class SubstrateTransport;
struct MigrantRecord;
struct SpectraMergeScratch;

// What one lattice step reads besides the cells: the flow of the medium
// (fraction of a cell per step along x, y, z, signed), the diffusion rate
// towards each neighbour, the number of sub-steps for patterns and buffered
// substrates, the concentration of each nonspecific substrate in the inflowing
// medium, and the current iteration.
struct LatticeStepParameters {
    float flowX = 0, flowY = 0, flowZ = 0;
    double diffusionRate = 0;
    uint64_t antiviscosity = 1;
    std::vector<float> nsInflow;
    int stepCounter = 0;
    // Threads the per-cell loops may use; 1 runs them on the calling thread.
    int threads = 1;
};

// The grid of cells of the model, x outermost, then y, then z. Coordinates
// are 0-based. The lattice owns its cells; the neighbour accessors are
// relative to a cursor cell that the lattice step moves over the grid.
//
// Once per iteration, after every cell has run its metabolic step, the
// lattice step computes everything that moves between cells (substrates by
// flow and diffusion, organisms by flow, diffusion and motility) into one
// transport buffer per cell, all from the same state; the post-step then
// commits the buffers and records every cell.
//
// The lattice moves organisms the way its population model (allele spectra
// or explicit genotypes) represents them; the model is chosen from the model
// type when the lattice is built.
class Lattice3D {
public:
    Lattice3D(uint64_t nx, uint64_t ny, uint64_t nz, int dimension, int modelType);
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
    // Destroys every cell and the step's storage kept for it, on up to
    // `threads` threads (each cell and its buffer belong to it alone), so
    // that a large lattice is taken apart quickly at the end of a run.
    void releaseCells(int threads);
    // Gives back what the steps keep from one to the next (the cells'
    // buffers, the records, the organism transport's lists and store), as
    // the lattice was before its first step; a later step makes them anew.
    // Only between steps.
    void releaseStepStorage();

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
    // The x, y and z of the cell at a flat position (the lattice not empty).
    std::array<uint64_t, 3> positionOf(uint64_t flat) const {
        return {flat / (ny_ * nz_), (flat / nz_) % ny_, flat % nz_};
    }
    Environment* cellAt(uint64_t flat) const { return cells_[flat].get(); }
    uint64_t cursorIndex() const { return flatIndex(cursor_[0], cursor_[1], cursor_[2]); }
    // Flat position of the cursor's neighbour in direction 1..6 (x-1, x+1,
    // y-1, y+1, z-1, z+1), or -1 when it would lie outside the grid.
    int64_t neighbourIndex(int direction) const;
    // The same for the cell at `flat`, for code that must not move the
    // shared cursor (several threads step cells at once).
    int64_t neighbourOf(uint64_t flat, int direction) const {
        if (direction < 1 || direction > 6 || (inside_[flat] & (1u << (direction - 1))) == 0) return -1;
        return static_cast<int64_t>(flat) + step_[direction - 1];
    }

    // Transport buffers of the current lattice step; null outside the grid
    // and between steps.
    CellBuffer* getBuffer(uint64_t x, uint64_t y, uint64_t z) const;
    CellBuffer* bufferAt(uint64_t flat) const { return buffers_[flat]; }
    CellBuffer* bufferXMinus() const { return neighbourBuffer(1); }
    CellBuffer* bufferXPlus() const { return neighbourBuffer(2); }
    CellBuffer* bufferYMinus() const { return neighbourBuffer(3); }
    CellBuffer* bufferYPlus() const { return neighbourBuffer(4); }
    CellBuffer* bufferZMinus() const { return neighbourBuffer(5); }
    CellBuffer* bufferZPlus() const { return neighbourBuffer(6); }

    // Scripted substrate patterns (substrate numbers count from 1 here).
    bool addPeriodicSubstrate(uint64_t x, uint64_t y, uint64_t z, const std::string& type, int startStep,
                              int substrateNumber, float amount, int duration, int pause) {
        return patterns_.addPeriodicSubstrate(x, y, z, type, startStep, substrateNumber, amount, duration, pause);
    }
    bool addSubstrateWave(uint64_t x, uint64_t y, uint64_t z, const std::string& type, int substrateNumber,
                          float amount, int holdTime, int waveType) {
        return patterns_.addSubstrateWave(x, y, z, type, substrateNumber, amount, holdTime, waveType);
    }
    void applyWaves(bool specific) { patterns_.applyWaves(specific, *this); }
    void applyCycles(uint64_t x, uint64_t y, uint64_t z, int step) { patterns_.applyCycles(x, y, z, step, *this); }
    const SubstratePatterns& getPatterns() const { return patterns_; }

    // Every cell's volume and substrates as the current lattice step reads
    // them (after the buffered substrates and cycles of the step).
    const SubstrateSnapshot& substrates() const { return substrates_; }

    // Computes the movements of one iteration into the transport buffers;
    // in the spectra model it prepares the organisms' moves, which the
    // post-step makes cell by cell as it commits them. Stops the run
    // (ScriptStop) under a model type the lattice cannot move.
    void latticeStep(const LatticeStepParameters& parameters);

    // The number of a cell in save() and load() (its flat index), -1 for none.
    int64_t cellNumber(const Environment* cell) const;
    Environment* cellOfNumber(int64_t number) const;
    // Every cell and the substrate patterns, for a checkpoint; load() fills
    // a lattice of the same size built from the same script.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);
    // Commits every buffer, ends populations of 10 organisms or fewer and
    // hands every cell to the recorder: its sizes and concentrations from
    // up to `threads` threads at once (each cell once, on any thread), then
    // its spectra cell by cell in order on the calling thread.
    void postStep(CellRecorder& recorder, int threads = 1);

private:
    Environment* neighbour(int axis, int step) const;
    CellBuffer* neighbourBuffer(int direction) const;
    // The cell's buffer for this step, reusing last step's storage.
    CellBuffer& prepareBuffer(uint64_t flat);
    void commitCell(uint64_t flat, Environment& cell, CellBuffer& buffer, SpectraMergeScratch& scratch);

    uint64_t nx_, ny_, nz_;
    int dimension_;
    int modelType_;
    // Null for an unsupported model type, which the lattice step refuses.
    std::unique_ptr<PopulationModel> populationModel_;
    int neighbourCount_;
    std::array<uint64_t, 3> cursor_{0, 0, 0};
    std::vector<std::unique_ptr<Environment>> cells_;
    // Per cell, bit d-1 set when the neighbour in direction d lies inside the
    // grid; that neighbour is step_[d-1] further on in flat order. The grid
    // never changes, so both are worked out once.
    std::vector<uint8_t> inside_;
    std::array<int64_t, 6> step_{};
    SubstratePatterns patterns_;
    SubstrateSnapshot substrates_;
    // The buffers handed out for the current step (null between steps) and
    // the storage they live in, kept from one step to the next.
    std::vector<CellBuffer*> buffers_;
    std::vector<std::unique_ptr<CellBuffer>> bufferStore_;
    // One substrate transport (and its scratch) per thread of the step.
    std::vector<std::unique_ptr<SubstrateTransport>> substrateTransports_;
    std::unique_ptr<OrganismTransport> transport_;
    // Reused by the post-step's spectra merges, one per thread.
    std::vector<std::unique_ptr<SpectraMergeScratch>> mergeScratch_;
    // The parameters of the last lattice step and the unscaled share of a
    // cell that leaves it per step, with which the post-step moves spectra.
    LatticeStepParameters stepParameters_;
    double stepOutflowTotal_ = 0;
    // Grows the per-thread scratch lists to `threads` entries.
    void reserveThreads(int threads);
    // Everything that moves into cell `flat` during the lattice step, in the
    // order a visit of the cells in flat order would write it; in the
    // spectra model only the substrates.
    void gatherCell(uint64_t flat, const LatticeStepParameters& parameters, const std::array<float, 3>& flow,
                    float scaledDiffusion, double total, SubstrateTransport& substrates);
    // The organisms that leave and enter cell `flat` in the spectra model,
    // moved by the post-step's commit of the cell, from the transport of
    // the lattice step: what leaves and what moves by value into the
    // cell's buffer, the records of what arrives appended to `records` in
    // the order they came. Once per cell and step.
    void moveOrganisms(uint64_t flat, std::vector<MigrantRecord>& records);
    // The moves that concern cell `flat`, in the order the records of a cell
    // come: the motile organisms of the neighbours before it, its own
    // populations' moves (`between` runs just before them), those of the
    // neighbours after it. The spectra model puts the records of what
    // arrives into `arrivals` and writes only into `buffer`, the cell's own.
    template <class Between>
    void visitMoves(uint64_t flat, const LatticeStepParameters& parameters, double total, CellBuffer& buffer,
                    std::vector<MigrantRecord>* arrivals, const Between& between);
};
