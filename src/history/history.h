#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "history/allele_spectra.h"
#include "history/cell_files.h"
#include "history/cell_history.h"
#include "history/concentration_table.h"
#include "history/history_output.h"
#include "history/history_sources.h"
#include "history/population_totals.h"
#include "history/registry_lookup.h"
#include "space/cell_recorder.h"

class Environment;
class Lattice3D;
class NetcdfRunFile;
class PolymorphPopulation;

// The history of a run: the state of every cell after every iteration since
// the last swap, the events reported by commands, and (monomorph model) the
// allele spectra per cell and per registry entry. A swap writes all of it to
// the statistics files and empties the per-step records.
//
// At initialisation the model calls, for every cell as soon as it is built
// (x outermost, then y, then z), initialiseCell; and after the last cell,
// completeInitialisation.
class OrvHistory3D : public CellRecorder {
public:
    // Creates the statistics directories (with "statistics" itself). A
    // directory that cannot be created ends the run (OutputStop). In NetCDF
    // output the cells' records go to "run.nc", created here, instead of the
    // per-cell text files and the biographies.
    OrvHistory3D(uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ, const HistorySources& sources,
                 const HistoryOutput& output = {});
    ~OrvHistory3D() override;
    OrvHistory3D(const OrvHistory3D&) = delete;
    OrvHistory3D& operator=(const OrvHistory3D&) = delete;

    // Population sizes and concentrations of the cell, as one more step.
    void recordCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) override;
    // Allele spectra of the cell's populations for the step just recorded
    // (monomorph model).
    void recordSpectra(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) override;
    // The same for every cell of the lattice, on up to `threads` threads.
    void recordLatticeSpectra(const Lattice3D& lattice, int threads) override;
    // "Iter <iteration>:\t<text>", kept for "events.txt" and echoed to the
    // error stream.
    void addEvent(const std::string& text, long long iteration);
    // Writes every statistics file and empties the per-step records; `step`
    // is the iteration counter of the model (1 after initialisation, +1
    // after every iteration).
    void swapToDisk(long long step);
    // How many steps, this one included, the cells will record before the
    // next swap: a cell whose history must grow makes room for them all at
    // once rather than growing step after step. 0 when not known.
    void expectSteps(std::size_t steps) { expectedSteps_ = steps; }
    // Quiet: the swap says nothing on standard output.
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // Records the cell as step 0; in the monomorph model also its spectra.
    void initialiseCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell);
    // The two halves of initialiseCell, for cells built several at a time:
    // the cell's own step 0, which touches that cell's record only and may be
    // made for several cells at once on several threads; then, one cell at a
    // time in the order of initialiseCell, the rest.
    void recordStartingCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell);
    void completeStartingCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell);
    // Empties the two statistics files of every cell initialised so far (in
    // the monomorph model also makes the concentration directory). Called by
    // completeInitialisation, and by a model whose cells could not all be
    // built, so that the cells built before the one that failed leave their
    // files as they would have.
    //
    // A history of the spectra model with text output and more than one
    // thread makes these files on a thread of its own, each as soon as its
    // cell is initialised (CellFileStarter); startCellFiles then only says
    // that no more cells come, and the first swap waits for each file before
    // writing it. finishCellFiles waits for all of them.
    void startCellFiles();
    // Returns once every file startCellFiles empties is there, recording a
    // file that could not be made as a start on one thread would have. A
    // model that leaves the directory the history writes into calls it
    // first.
    void finishCellFiles();
    // Whether the cells' files are being made on a thread of their own: the
    // model then builds its cells on one thread fewer.
    bool makesCellFilesAside() const { return starter_ != nullptr; }
    // Before writing a cell's file of this kind: returns once it is made.
    void awaitCellFile(CellFileStarter::Kind kind, std::size_t cell) const {
        if (starter_) starter_->await(kind, cell);
    }
    // The cells' files (startCellFiles), the global concentration tables
    // (monomorph model) and the headers of the biography files.
    void completeInitialisation();

    // What the writers read.
    uint64_t getSizeX() const { return sizeX_; }
    uint64_t getSizeY() const { return sizeY_; }
    uint64_t getSizeZ() const { return sizeZ_; }
    std::size_t cellCount() const { return cells_.size(); }
    // The position of the cell with index `cell` (x-major, z fastest).
    void cellPosition(std::size_t cell, uint64_t& x, uint64_t& y, uint64_t& z) const {
        z = cell % sizeZ_;
        y = (cell / sizeZ_) % sizeY_;
        x = cell / sizeZ_ / sizeY_;
    }
    // Threads that write the cells' own files.
    int threads() const { return threads_; }
    const HistorySources& sources() const { return sources_; }
    const CellHistory& cellHistory(uint64_t x, uint64_t y, uint64_t z) const { return cells_[flat(x, y, z)]; }
    // Steps held since the last swap (those of the first cell).
    std::size_t heldSteps() const { return cells_.empty() ? 0 : cells_.front().heldSteps(); }
    // The iteration counter of the swap under way.
    long long currentStep() const { return step_; }
    // Step number of the oldest held step.
    long long firstHeldStep() const { return step_ - static_cast<long long>(heldSteps()); }
    const std::vector<std::string>& getEvents() const { return events_; }
    // The iteration of every held event, in the same order.
    const std::vector<long long>& getEventSteps() const { return eventSteps_; }
    // The spectra of population `position` of a cell, or null.
    const CellSpectrumSeries* cellSpectrum(uint64_t x, uint64_t y, uint64_t z, std::size_t position) const;
    // The lattice-wide spectra of registry entry `index`, or null.
    const SpectrumSeries* globalSpectrum(std::size_t index) const;
    // Empties both spectra stores (their storage is kept).
    void clearSpectra();
    PopulationTotals& totals() { return totals_; }
    const PopulationTotals& totals() const { return totals_; }
    // Registry position of a population, -1 if the registry has none.
    int registryIndexOf(const PolymorphPopulation& population);
    // Genotype count of a cell's population (by position) when its
    // concentration tables were last created or widened; 0 for a population
    // that has none yet.
    unsigned& cellRefreshMark(uint64_t x, uint64_t y, uint64_t z, std::size_t position);
    // Room for the marks and the known table headers of every cell, made
    // before the cells' files are written on several threads (each then
    // touches only its own cell's).
    void reserveCellRefreshMarks();
    // The concentration table headers of a cell, and of the lattice, as the
    // run last wrote or read them; never part of a checkpoint, so that a
    // resumed run reads its tables from disk. A run started afresh begins
    // with no tables on disk.
    concentration_table::KnownHeaders& cellTableHeaders(uint64_t x, uint64_t y, uint64_t z);
    concentration_table::KnownHeaders& globalTableHeaders() { return globalTableHeaders_; }

    // What the history holds since its last swap and what it carries from
    // one swap to the next, for a checkpoint (with how much of run.nc is
    // written, in NetCDF output).
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);
    // After load, in NetCDF output: run.nc put back to what the checkpoint
    // recorded. Returns "<file>: <reason>" when that fails.
    std::optional<std::string> restoreRunFile();

private:
    std::size_t flat(uint64_t x, uint64_t y, uint64_t z) const { return (x * sizeY_ + y) * sizeZ_ + z; }
    // The spectra of the populations of one cell for the step just recorded,
    // made in `scratch`; touches only that cell's series.
    void recordCellSpectra(std::size_t cellIndex, const Environment& cell, StepSpectra& scratch);
    // A population of a cell and the lattice-wide step of its registry entry
    // that it adds to.
    struct LatticeShare {
        const PolymorphPopulation* population = nullptr;
        std::size_t entry = 0;
        std::size_t step = 0;
        StepSpectra* spectra = nullptr;
    };
    // Makes (when missing) the lattice-wide step the population of the cell
    // adds to and fills `share`; false for a population the registry lacks.
    bool makeLatticeStep(std::size_t cellIndex, const PolymorphPopulation& population, LatticeShare& share);
    void writeEvents() const;
    void writePopulationCodes() const;

    uint64_t sizeX_, sizeY_, sizeZ_;
    HistorySources sources_;
    std::vector<CellHistory> cells_;
    std::vector<std::string> events_;
    std::vector<long long> eventSteps_;
    // Per cell (x-major), per population position.
    std::vector<std::vector<CellSpectrumSeries>> cellSpectra_;
    // The step a cell's population is recording, before it joins its series;
    // one per thread recording cells.
    std::vector<StepSpectra> cellSteps_;
    // Every population of the lattice that adds to a lattice-wide step, in
    // cell order.
    std::vector<LatticeShare> latticeShares_;
    // Per registry entry.
    std::vector<SpectrumSeries> globalSpectra_;
    PopulationTotals totals_;
    RegistryLookup registryLookup_;
    long long step_ = 0;
    // Per cell (x-major), per population position.
    std::vector<std::vector<unsigned>> cellRefreshMarks_;
    // Per cell (x-major). Until a checkpoint is loaded, every table on disk
    // is one this run wrote: the earlier run's outputs are gone.
    bool tablesOfThisRun_ = true;
    std::vector<concentration_table::KnownHeaders> cellTableHeaders_;
    concentration_table::KnownHeaders globalTableHeaders_;
    bool quiet_ = false;
    std::size_t expectedSteps_ = 0;
    int threads_ = 1;
    // Cells given to initialiseCell, whose files startCellFiles empties.
    std::size_t initialisedCells_ = 0;
    // Only in NetCDF output.
    std::unique_ptr<NetcdfRunFile> netcdf_;
    // Making the cells' files while the cells are built (see startCellFiles).
    std::unique_ptr<CellFileStarter> starter_;
    // Whether a failure was recorded before the starter began: it then stays
    // the run's first.
    bool failedBeforeStarter_ = false;
};

// What initialisation does to the statistics before the lattice exists:
// empties "dump.substr.txt" and "popSize.txt" and removes the directories
// "statistics/spectra" and "statistics/global_spectra" with their contents.
// A directory that cannot be removed ends the run (OutputStop).
void prepareStatistics();
