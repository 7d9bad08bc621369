#include "history/history.h"

#include "core/checkpoint_types.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "core/script_stop.h"
#include "history/biography_writer.h"
#include "history/cell_files.h"
#include "history/concentration_writer.h"
#include "history/monomorph_population_writer.h"
#include "history/netcdf_run_file.h"
#include "history/population_size_writer.h"
#include "history/statistics_file.h"
#include "history/statistics_paths.h"
#include "history/substrate_dump_writer.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

// The model kind is the one the populations of the registry were given.
bool monomorphModel(const HistorySources& sources) { return sources.registry.getParameters().genotypeModel(); }

void createDirectoryOrStop(const char* path) {
    // An existing directory is no error for create_directories, so only a real failure ends the
    // run.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw OutputStop(std::string("cannot create the directory ") + path + ": " + error.message());
}

void removeDirectoryOrStop(const char* path) {
    // A missing directory is no error for remove_all, so a first run passes here.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throw OutputStop(std::string("cannot remove the directory ") + path + ": " + error.message());
}

} // namespace

void prepareStatistics() {
    truncateStatisticsFile(statistics_paths::kSubstrateDumpFile);
    truncateStatisticsFile(statistics_paths::kPopSizeFile);
    // Must come before an OrvHistory3D is built: its constructor makes both spectra directories,
    // and removing them afterwards would leave the run without them.
    removeDirectoryOrStop(statistics_paths::kSpectraDirectory);
    removeDirectoryOrStop(statistics_paths::kGlobalSpectraDirectory);
}

OrvHistory3D::OrvHistory3D(uint64_t sizeX, uint64_t sizeY, uint64_t sizeZ, const HistorySources& sources,
                           const HistoryOutput& output)
    : sizeX_(sizeX), sizeY_(sizeY), sizeZ_(sizeZ), sources_(sources), cells_(sizeX * sizeY * sizeZ),
      threads_(output.threads > 1 ? output.threads : 1) {
    globalTableHeaders_.knowsEveryTable(true);
    createDirectoryOrStop(statistics_paths::kSpectraDirectory);
    if (output.format == OutputFormat::Text) createDirectoryOrStop(statistics_paths::kBiographyDirectory);
    createDirectoryOrStop(statistics_paths::kGlobalSpectraDirectory);
    if (output.format == OutputFormat::NetCdf) {
        netcdf_ = std::make_unique<NetcdfRunFile>(statistics_paths::kRunNetcdfFile, *this, output.run);
    } else {
        // A run.nc of an earlier run here would be read in place of this
        // run's text files.
        std::error_code ignored;
        std::filesystem::remove(statistics_paths::kRunNetcdfFile, ignored);
    }
    // The genotype model makes its concentration directory among these
    // files, and one thread has no other to give them to.
    if (!netcdf_ && threads_ > 1 && !monomorphModel(sources_)) {
        failedBeforeStarter_ = firstUnwritable().has_value();
        try {
            starter_ = std::make_unique<CellFileStarter>([this](CellFileStarter::Kind kind, std::size_t c) {
                uint64_t x, y, z;
                cellPosition(c, x, y, z);
                truncateStatisticsFile(kind == CellFileStarter::kSubstrateDump
                                           ? statistics_paths::cellSubstrateDumpPath(x, y, z)
                                           : statistics_paths::cellPopSizePath(x, y, z));
            });
        } catch (const std::system_error&) {
            // No thread to be had: startCellFiles makes the files itself.
        }
    }
}

// Defined here because the unique_ptr needs the complete NetcdfRunFile to delete it, and the
// header only declares that class.
OrvHistory3D::~OrvHistory3D() = default;

void OrvHistory3D::recordCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) {
    const std::size_t at = flat(x, y, z);
    cells_[at].record(cell, expectedSteps_);
    // Cells recorded one after another in order, outside a parallel region,
    // fetch the histories of the next two while the lattice commits them.
    // Cells recorded on several threads do not: the next cell may be
    // another thread's, and its header is read here.
    if (omp_in_parallel()) return;
    if (at + 2 < cells_.size()) cells_[at + 2].prefetchHeader();
    if (at + 1 < cells_.size()) cells_[at + 1].prefetchNextRecord();
}

void OrvHistory3D::addEvent(const std::string& text, long long iteration) {
    std::string line = "Iter " + std::to_string(iteration) + ":\t" + text;
    std::cerr << line << std::endl;
    events_.push_back(std::move(line));
    eventSteps_.push_back(iteration);
}

void OrvHistory3D::swapToDisk(long long step) {
    step_ = step;
    if (!quiet_)
        std::cout << "Iter #" << static_cast<unsigned long long>(step > 0 ? step - 1 : 0)
                  << " swapping history to disk" << std::endl;
    // Whatever was built before a swap is all there will be.
    if (starter_) starter_->allBuilt();
    registryLookup_.invalidate();
    writeEvents();
    // The per-cell files and the biographies (one column per cell) hold
    // every cell of every step; in NetCDF output run.nc holds all of it.
    const bool cellFiles = !netcdf_;
    writePopSizes(*this, cellFiles);
    writeSubstrateDump(*this);
    if (cellFiles) {
        printForEachSubstrateAndPopulationStatistics(*this);
        writeCellSubstrateDumps(*this);
        finishCellFiles();
    } else {
        netcdf_->appendSwap(*this);
    }
    if (monomorphModel(sources_)) {
        writeMonomorphPopulations(*this);
        widenCellConcentrations(*this);
        writeCellConcentrations(*this);
        widenGlobalConcentrations(*this);
        writeGlobalConcentrations(*this);
    }
    writePopulationCodes();
    events_.clear();
    eventSteps_.clear();
    for (CellHistory& cell : cells_) cell.clear();
}

void OrvHistory3D::writeEvents() const {
    StatisticsFile file(statistics_paths::kEventsFile, StatisticsFile::Mode::Replace);
    std::string text;
    for (const std::string& line : events_) {
        text += line;
        text += '\n';
    }
    file.write(text);
}

void OrvHistory3D::writePopulationCodes() const {
    StatisticsFile file(statistics_paths::kPopCodesFile, StatisticsFile::Mode::Replace);
    sources_.registry.printCodes(file.stream());
}

void OrvHistory3D::initialiseCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) {
    recordStartingCell(x, y, z, cell);
    completeStartingCell(x, y, z, cell);
}

void OrvHistory3D::recordStartingCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) {
    recordCell(x, y, z, cell);
}

void OrvHistory3D::completeStartingCell(uint64_t x, uint64_t y, uint64_t z, const Environment& cell) {
    ++initialisedCells_;
    if (starter_) starter_->built(initialisedCells_);
    if (!monomorphModel(sources_)) return;
    recordSpectra(x, y, z, cell);
    // A cell the lattice holds already gets its concentration tables now.
    // The model announces each cell before handing it to the lattice: its
    // tables are then made by the first swap, from the spectra held there.
    if (sources_.lattice.getCell(x, y, z)) initCellConcentrations(*this, x, y, z);
}

void OrvHistory3D::startCellFiles() {
    if (starter_) {
        starter_->allBuilt();
        return;
    }
    const std::size_t count = initialisedCells_;
    const bool monomorph = monomorphModel(sources_);
    const auto start = [this](std::size_t c) {
        if (netcdf_) return;
        uint64_t x, y, z;
        cellPosition(c, x, y, z);
        truncateStatisticsFile(statistics_paths::cellSubstrateDumpPath(x, y, z));
        truncateStatisticsFile(statistics_paths::cellPopSizePath(x, y, z));
    };
    // The concentration directory is made after the first cell's files.
    if (count == 0) return;
    start(0);
    if (monomorph) ensureStatisticsDirectory(statistics_paths::kCellConcentrationDirectory);
    // On one thread: the files are made in one directory, whose lock the
    // system takes for each one in turn, so that further threads would only
    // spin waiting for it.
    writeCellFiles(count - 1, 1, [&start](std::size_t c) { start(c + 1); });
}

void OrvHistory3D::finishCellFiles() {
    if (!starter_) return;
    const std::unique_ptr<CellFileStarter> starter = std::move(starter_);
    const std::optional<UnwritableOutput> failed = starter->finish();
    if (failed && !failedBeforeStarter_) replaceUnwritable(failed->path, failed->reason);
}

void OrvHistory3D::completeInitialisation() {
    startCellFiles();
    // These tables are headed by the lattice-wide step-0 spectra, so every cell must have added
    // its share first.
    if (monomorphModel(sources_)) initGlobalConcentrations(*this);
    if (!netcdf_) writeBiographyHeaders(*this);
}

const CellSpectrumSeries* OrvHistory3D::cellSpectrum(uint64_t x, uint64_t y, uint64_t z, std::size_t position) const {
    const std::size_t cellIndex = flat(x, y, z);
    // The store grows only when spectra are recorded, so null is a normal answer before that and
    // in the other model.
    if (cellIndex >= cellSpectra_.size() || position >= cellSpectra_[cellIndex].size()) return nullptr;
    return &cellSpectra_[cellIndex][position];
}

const SpectrumSeries* OrvHistory3D::globalSpectrum(std::size_t index) const {
    return index < globalSpectra_.size() ? &globalSpectra_[index] : nullptr;
}

void OrvHistory3D::clearSpectra() {
    for (auto& perPopulation : cellSpectra_) {
        for (CellSpectrumSeries& series : perPopulation) series.clear();
    }
    for (SpectrumSeries& series : globalSpectra_) series.clear();
}

int OrvHistory3D::registryIndexOf(const PolymorphPopulation& population) {
    return registryLookup_.indexOf(sources_.registry, population);
}

void OrvHistory3D::reserveCellRefreshMarks() {
    if (cellRefreshMarks_.size() < cells_.size()) cellRefreshMarks_.resize(cells_.size());
    if (cellTableHeaders_.size() < cells_.size()) {
        cellTableHeaders_.resize(cells_.size());
        // True in a fresh run; after load the flag is false, and the emptied headers are built
        // again here with that value.
        for (concentration_table::KnownHeaders& cell : cellTableHeaders_) cell.knowsEveryTable(tablesOfThisRun_);
    }
}

concentration_table::KnownHeaders& OrvHistory3D::cellTableHeaders(uint64_t x, uint64_t y, uint64_t z) {
    if (cellTableHeaders_.size() < cells_.size()) reserveCellRefreshMarks();
    return cellTableHeaders_[flat(x, y, z)];
}

unsigned& OrvHistory3D::cellRefreshMark(uint64_t x, uint64_t y, uint64_t z, std::size_t position) {
    if (cellRefreshMarks_.size() < cells_.size()) cellRefreshMarks_.resize(cells_.size());
    std::vector<unsigned>& marks = cellRefreshMarks_[flat(x, y, z)];
    // Position 4 in a list of 2 grows it to 5, with zeros in the new places. Growing may move the
    // list, so an earlier reference into the same cell's marks must not be kept.
    if (marks.size() <= position) marks.resize(position + 1, 0);
    return marks[position];
}

void OrvHistory3D::save(CheckpointWriter& archive) const {
    // load reads these fields back in the same order, with the run file's part last; change both
    // together.
    archive(cells_, events_, eventSteps_, cellSpectra_, globalSpectra_, totals_, step_, cellRefreshMarks_);
    if (netcdf_) netcdf_->save(archive);
}

void OrvHistory3D::load(CheckpointReader& archive) {
    archive(cells_, events_, eventSteps_, cellSpectra_, globalSpectra_, totals_, step_, cellRefreshMarks_);
    // The tables on disk are what the checkpointed run left there.
    tablesOfThisRun_ = false;
    cellTableHeaders_.clear();
    // Undoes the constructor's knowsEveryTable(true), which holds only for a run that started
    // without tables.
    globalTableHeaders_ = {};
    if (netcdf_) netcdf_->load(archive);
    registryLookup_.invalidate();
}

std::optional<std::string> OrvHistory3D::restoreRunFile() {
    return netcdf_ ? netcdf_->restoreRecorded() : std::nullopt;
}
