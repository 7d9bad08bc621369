#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "history/history_output.h"

class OrvHistory3D;

// "run.nc": the whole recorded history of a run in one NetCDF-4 file that
// describes itself. The step dimension grows by the held steps at every
// swap and the population dimension as the registry grows; each swap ends
// with the file flushed to disk, so a run killed between swaps leaves a file
// holding every swap before it.
//
// Per step and cell (x fastest, then y, then z, as "z, y, x"): the size of
// every registry entry and the concentration of every substrate. Per step:
// the lattice totals of "popSize.txt" and the lattice means of
// "dump.substr.txt". Per registry entry: its label and genome code. And the
// events with their iteration. Every value is the one the text files would
// show (six significant digits), in single precision; a population that
// entered the registry after a step reads as NaN there, like the missing
// column of a text line.
//
// A file that cannot be created or written does not stop the run: it is
// reported once, like a statistics file, and further writes are skipped.
//
// A checkpoint keeps how much of the file the swaps so far have written
// (steps, registry entries, events). A resumed run puts the file back to
// exactly that: a NetCDF dimension that grows cannot be shrunk in place, so
// the kept records of every variable are copied, with the file's
// definitions, into a new file that is renamed over the old one.
class NetcdfRunFile {
public:
    NetcdfRunFile(const std::string& path, const OrvHistory3D& history, const RunDescription& run);
    ~NetcdfRunFile();
    NetcdfRunFile(const NetcdfRunFile&) = delete;
    NetcdfRunFile& operator=(const NetcdfRunFile&) = delete;

    // Appends the held steps, the registry entries new since the last swap
    // (and the codes of all), and the held events; then syncs the file. Reads
    // the totals table, so it runs after the population-size writer.
    void appendSwap(OrvHistory3D& history);

    // How much of the file is written, for a checkpoint.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);
    // After load: closes the file this writer created and puts the file at
    // its path back to what the checkpoint recorded, then goes on writing
    // there. Returns "<file>: <reason>" when that fails.
    std::optional<std::string> restoreRecorded();

private:
    // False (after the one warning) when a NetCDF call failed.
    bool check(int status);
    void define(const OrvHistory3D& history, const RunDescription& run);
    void writeCells(OrvHistory3D& history, std::size_t held, std::size_t columns);
    void writeLatticeTables(const OrvHistory3D& history, std::size_t held, std::size_t columns);
    void writeRegistry(const OrvHistory3D& history, std::size_t columns);
    void writeEvents(const OrvHistory3D& history);

    std::string path_;
    int ncid_ = -1;
    bool failed_ = false;
    std::size_t sizeX_ = 0, sizeY_ = 0, sizeZ_ = 0;
    std::size_t nsCount_ = 0, ssCount_ = 0;
    std::size_t stepsWritten_ = 0, eventsWritten_ = 0, populationsWritten_ = 0;
    int stepVar_ = -1, populationVar_ = -1, populationNameVar_ = -1, populationCodeVar_ = -1;
    int sizeVar_ = -1, nsVar_ = -1, ssVar_ = -1;
    int totalVar_ = -1, nsMeanVar_ = -1, ssMeanVar_ = -1;
    int eventStepVar_ = -1, eventTextVar_ = -1;
    // Reused from swap to swap.
    std::vector<float> values_;
    std::vector<float> nsMeans_, ssMeans_;
    std::vector<int> columnOf_;
    std::vector<std::size_t> columnStart_;
};

// A value as the text files write it (six significant digits), read back in
// single precision.
float asWrittenInText(double value);
