#include "history/netcdf_run_file.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

#include "core/checkpoint_types.h"
#include "core/utc_time.h"
#include "history/biography_writer.h"
#include "history/history.h"
#include "history/netcdf_library.h"
#include "history/statistics_file.h"
#include "history/substrate_dump_writer.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/substrates_set.h"

namespace {

// Deflate level of every variable, with the shuffle filter. On the cell
// values of a 100-cell run of 5000 steps, level 4 gave a file 3% smaller than
// level 1 and level 9 one 4% smaller, at up to four times the compression
// time; level 1 already halves the values' size.
constexpr int kDeflateLevel = 1;
// Cell values are chunked by population (or substrate) and hold whole
// z-slabs of the lattice, at most kCellsPerChunk cells, and as many steps as
// bring a chunk near kValuesPerChunk values (at most kStepsPerChunk): a large
// lattice gets one chunk per step, a small one a run of steps per chunk.
constexpr std::size_t kCellsPerChunk = std::size_t{1} << 20;
constexpr std::size_t kValuesPerChunk = std::size_t{1} << 16;
constexpr std::size_t kStepsPerChunk = 128;

// NaN stands for "no value", so that a gap cannot be taken for a concentration of zero.
const float kMissing = std::numeric_limits<float>::quiet_NaN();

// Puts a newline between items and none at the end: "a" and "b" give "a\nb". Empty items at the
// front leave no trace, because the separator depends on the text so far.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += '\n';
        text += item;
    }
    return text;
}

} // namespace

float asWrittenInText(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    double back = value;
    std::from_chars(buffer, written.ptr, back);
    return static_cast<float>(back);
}

NetcdfRunFile::NetcdfRunFile(const std::string& path, const OrvHistory3D& history, const RunDescription& run)
    : path_(path), sizeX_(history.getSizeX()), sizeY_(history.getSizeY()), sizeZ_(history.getSizeZ()),
      nsCount_(static_cast<std::size_t>(history.sources().substrates.nsCount)),
      ssCount_(static_cast<std::size_t>(history.sources().substrates.ssCount)) {
    if (!check(netcdf().create(path_.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_))) {
        ncid_ = -1;
        return;
    }
    define(history, run);
}

NetcdfRunFile::~NetcdfRunFile() {
    if (ncid_ >= 0) netcdf().close(ncid_);
}

bool NetcdfRunFile::check(int status) {
    if (status == NC_NOERR) return true;
    if (!failed_) recordUnwritable(path_, netcdf().strerror(status));
    failed_ = true;
    return false;
}

void NetcdfRunFile::define(const OrvHistory3D& history, const RunDescription& run) {
    const int id = ncid_;
    int stepDim, zDim, yDim, xDim, populationDim, nsDim, ssDim, eventDim;
    if (!check(netcdf().def_dim(id, "step", NC_UNLIMITED, &stepDim)) || !check(netcdf().def_dim(id, "z", sizeZ_, &zDim)) ||
        !check(netcdf().def_dim(id, "y", sizeY_, &yDim)) || !check(netcdf().def_dim(id, "x", sizeX_, &xDim)) ||
        !check(netcdf().def_dim(id, "population", NC_UNLIMITED, &populationDim)) ||
        !check(netcdf().def_dim(id, "ns_substrate", nsCount_, &nsDim)) ||
        !check(netcdf().def_dim(id, "ss_substrate", ssCount_, &ssDim)) ||
        !check(netcdf().def_dim(id, "event", NC_UNLIMITED, &eventDim)))
        return;

    const auto text = [this, id](int var, const char* name, const std::string& value) {
        check(netcdf().put_att_text(id, var, name, value.size(), value.c_str()));
    };
    const auto variable = [this, id, &text](const char* name, nc_type type, std::vector<int> dims,
                                            std::vector<std::size_t> chunks, const char* longName,
                                            const char* units) {
        int var = -1;
        if (!check(netcdf().def_var(id, name, type, static_cast<int>(dims.size()), dims.data(), &var))) return var;
        if (!chunks.empty()) check(netcdf().def_var_chunking(id, var, NC_CHUNKED, chunks.data()));
        if (type == NC_FLOAT) {
            check(netcdf().def_var_deflate(id, var, 1, 1, kDeflateLevel));
            check(netcdf().def_var_fill(id, var, 0, &kMissing));
        }
        text(var, "long_name", longName);
        if (units) text(var, "units", units);
        return var;
    };

    text(NC_GLOBAL, "Conventions", "CF-1.8");
    text(NC_GLOBAL, "title", "microcosm run");
    text(NC_GLOBAL, "source", "microcosm " + run.version);
    text(NC_GLOBAL, "microcosm_version", run.version);
    check(netcdf().put_att_int(id, NC_GLOBAL, "model_type", NC_INT, 1, &run.modelType));
    if (run.seed) {
        const unsigned long long seed = *run.seed;
        check(netcdf().put_att_ulonglong(id, NC_GLOBAL, "seed", NC_UINT64, 1, &seed));
    }
    text(NC_GLOBAL, "overrides", joined(run.overrides));
    text(NC_GLOBAL, "script", run.script);
    text(NC_GLOBAL, "date_created", utcTimestamp());

    const std::size_t slab = std::max<std::size_t>(1, sizeX_ * sizeY_);
    const std::size_t chunkZ = std::clamp<std::size_t>(kCellsPerChunk / slab, 1, std::max<std::size_t>(1, sizeZ_));
    const std::size_t chunkCells = chunkZ * slab;
    const std::size_t chunkSteps = std::clamp<std::size_t>(kValuesPerChunk / chunkCells, 1, kStepsPerChunk);
    const std::vector<std::size_t> cellChunks{chunkSteps, 1, chunkZ, std::max<std::size_t>(1, sizeY_),
                                              std::max<std::size_t>(1, sizeX_)};

    stepVar_ = variable("step", NC_INT64, {stepDim}, {1024}, "iteration", nullptr);
    const char* axisNames[] = {"z", "y", "x"};
    const char* axes[] = {"Z", "Y", "X"};
    const int cellDims[] = {zDim, yDim, xDim};
    const std::size_t sizes[] = {sizeZ_, sizeY_, sizeX_};
    for (int a = 0; a < 3; ++a) {
        const std::string name = axisNames[a];
        const std::string longName = "cell " + name + ", counted from 1";
        const int var = variable(name.c_str(), NC_INT, {cellDims[a]}, {}, longName.c_str(), nullptr);
        text(var, "axis", axes[a]);
        std::vector<int> numbers(sizes[a]);
        for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i + 1);
        if (!numbers.empty()) check(netcdf().put_var_int(id, var, numbers.data()));
    }
    populationVar_ = variable("population", NC_INT, {populationDim}, {64}, "registry number", nullptr);
    populationNameVar_ = variable("population_name", NC_STRING, {populationDim}, {64}, "population label", nullptr);
    populationCodeVar_ = variable("population_code", NC_STRING, {populationDim}, {64}, "genome code", nullptr);

    const HistorySources& sources = history.sources();
    const auto names = [this, &variable](const char* name, int dim, const std::vector<std::string>& values,
                                         std::size_t count) {
        const int var = variable(name, NC_STRING, {dim}, {}, "substrate name", nullptr);
        std::vector<const char*> pointers;
        for (std::size_t s = 0; s < count; ++s) pointers.push_back(s < values.size() ? values[s].c_str() : "");
        const std::size_t start = 0;
        if (count > 0) check(netcdf().put_vara_string(ncid_, var, &start, &count, pointers.data()));
    };
    names("ns_substrate", nsDim, sources.substrates.nsNames(), nsCount_);
    names("ss_substrate", ssDim, sources.substrates.ssNames(), ssCount_);

    sizeVar_ = variable("population_size", NC_FLOAT, {stepDim, populationDim, zDim, yDim, xDim}, cellChunks,
                        "organisms of the population in the cell", "1");
    nsVar_ = variable("ns_concentration", NC_FLOAT, {stepDim, nsDim, zDim, yDim, xDim}, cellChunks,
                      "concentration of the nonspecific substrate in the cell", "mol/l");
    ssVar_ = variable("ss_concentration", NC_FLOAT, {stepDim, ssDim, zDim, yDim, xDim}, cellChunks,
                      "concentration of the specific substrate in the cell", "mol/l");
    totalVar_ = variable("population_total", NC_FLOAT, {stepDim, populationDim}, {256, 16},
                         "organisms of the population summed over the lattice", "1");
    nsMeanVar_ = variable("ns_mean_concentration", NC_FLOAT, {stepDim, nsDim},
                          {256, std::max<std::size_t>(1, nsCount_)},
                          "volume-weighted lattice mean of the nonspecific substrate", "mol/l");
    ssMeanVar_ = variable("ss_mean_concentration", NC_FLOAT, {stepDim, ssDim},
                          {256, std::max<std::size_t>(1, ssCount_)},
                          "volume-weighted lattice mean of the specific substrate", "mol/l");
    eventStepVar_ = variable("event_step", NC_INT64, {eventDim}, {256}, "iteration of the event", nullptr);
    eventTextVar_ = variable("event_text", NC_STRING, {eventDim}, {256}, "event", nullptr);
    check(netcdf().enddef(id));
}

void NetcdfRunFile::appendSwap(OrvHistory3D& history) {
    if (failed_) return;
    const std::size_t held = history.heldSteps();
    const std::size_t columns = history.sources().registry.getPopulations().size();
    writeRegistry(history, columns);
    if (held > 0) {
        std::vector<long long> steps(held);
        for (std::size_t t = 0; t < held; ++t) steps[t] = history.firstHeldStep() + static_cast<long long>(t);
        const std::size_t start = stepsWritten_;
        check(netcdf().put_vara_longlong(ncid_, stepVar_, &start, &held, steps.data()));
        writeCells(history, held, columns);
        writeLatticeTables(history, held, columns);
    }
    writeEvents(history);
    if (!failed_) stepsWritten_ += held;
    check(netcdf().sync(ncid_));
}

void NetcdfRunFile::writeCells(OrvHistory3D& history, std::size_t held, std::size_t columns) {
    const std::size_t cells = sizeX_ * sizeY_ * sizeZ_;
    const HistorySources& sources = history.sources();
    // Cell (x, y, z) of the history sits at this offset of every slab.
    const auto at = [this](uint64_t x, uint64_t y, uint64_t z) { return (z * sizeY_ + y) * sizeX_ + x; };
    // One step at a time, so that the buffer holds one step of the lattice
    // and not the whole swap.
    const auto forEachCell = [this, &history](auto&& visit) {
        std::size_t index = 0;
        for (uint64_t x = 0; x < sizeX_; ++x)
            for (uint64_t y = 0; y < sizeY_; ++y)
                for (uint64_t z = 0; z < sizeZ_; ++z) visit(x, y, z, history.cellHistory(x, y, z), index++);
    };

    // Population sizes. A cell's columns follow its community as it is now:
    // the registry column of every population of every cell, cell after cell.
    if (columns > 0) {
        columnOf_.clear();
        columnStart_.assign(1, 0);
        for (uint64_t x = 0; x < sizeX_; ++x) {
            for (uint64_t y = 0; y < sizeY_; ++y) {
                for (uint64_t z = 0; z < sizeZ_; ++z) {
                    if (const Environment* cell = sources.lattice.getCell(x, y, z)) {
                        for (const PolymorphPopulation* population : cell->getCommunity().getPopulations())
                            columnOf_.push_back(history.registryIndexOf(*population));
                    }
                    columnStart_.push_back(columnOf_.size());
                }
            }
        }
        for (std::size_t t = 0; t < held && !failed_; ++t) {
            values_.assign(columns * cells, 0.0f);
            forEachCell([&](uint64_t x, uint64_t y, uint64_t z, const CellHistory& series, std::size_t index) {
                if (t >= series.heldSteps()) return;
                const auto sizes = series.populationSizes(t);
                const std::size_t first = columnStart_[index], count = columnStart_[index + 1] - first;
                for (std::size_t l = 0; l < sizes.size() && l < count; ++l) {
                    const int column = columnOf_[first + l];
                    if (column >= 0)
                        values_[static_cast<std::size_t>(column) * cells + at(x, y, z)] = asWrittenInText(sizes[l]);
                }
            });
            const std::size_t start[] = {stepsWritten_ + t, 0, 0, 0, 0};
            const std::size_t count[] = {1, columns, sizeZ_, sizeY_, sizeX_};
            check(netcdf().put_vara_float(ncid_, sizeVar_, start, count, values_.data()));
        }
    }

    // Concentrations, one substrate kind after the other.
    const auto substrates = [&](int var, std::size_t kinds, auto concentrations) {
        for (std::size_t t = 0; t < held && kinds > 0 && !failed_; ++t) {
            values_.assign(kinds * cells, kMissing);
            forEachCell([&](uint64_t x, uint64_t y, uint64_t z, const CellHistory& series, std::size_t) {
                if (t >= series.heldSteps()) return;
                const std::span<const float> values = concentrations(series, t);
                for (std::size_t s = 0; s < kinds && s < values.size(); ++s)
                    values_[s * cells + at(x, y, z)] = asWrittenInText(values[s]);
            });
            const std::size_t start[] = {stepsWritten_ + t, 0, 0, 0, 0};
            const std::size_t count[] = {1, kinds, sizeZ_, sizeY_, sizeX_};
            check(netcdf().put_vara_float(ncid_, var, start, count, values_.data()));
        }
    };
    substrates(nsVar_, nsCount_, [](const CellHistory& c, std::size_t t) { return c.nsConcentrations(t); });
    substrates(ssVar_, ssCount_, [](const CellHistory& c, std::size_t t) { return c.ssConcentrations(t); });
}

void NetcdfRunFile::writeLatticeTables(const OrvHistory3D& history, std::size_t held, std::size_t columns) {
    if (failed_) return;
    const PopulationTotals& totals = history.totals();
    if (columns > 0) {
        values_.assign(held * columns, kMissing);
        for (std::size_t t = 0; t < held && t < totals.rows(); ++t) {
            for (std::size_t c = 0; c < columns && c < totals.columns(); ++c)
                values_[t * columns + c] = asWrittenInText(totals.at(t, c));
        }
        const std::size_t start[] = {stepsWritten_, 0};
        const std::size_t count[] = {held, columns};
        check(netcdf().put_vara_float(ncid_, totalVar_, start, count, values_.data()));
    }
    latticeMeanConcentrations(history, nsMeans_, ssMeans_);
    const auto means = [&](int var, std::vector<float>& table, std::size_t kinds) {
        if (kinds == 0 || table.size() < held * kinds) return;
        for (float& value : table) value = asWrittenInText(value);
        const std::size_t start[] = {stepsWritten_, 0};
        const std::size_t count[] = {held, kinds};
        check(netcdf().put_vara_float(ncid_, var, start, count, table.data()));
    };
    means(nsMeanVar_, nsMeans_, nsCount_);
    means(ssMeanVar_, ssMeans_, ssCount_);
}

void NetcdfRunFile::writeRegistry(const OrvHistory3D& history, std::size_t columns) {
    if (columns == 0 || failed_) return;
    // The codes as "popCodes.txt" lists them: "P<n>:<tab><code>" after a title.
    std::ostringstream printed;
    history.sources().registry.printCodes(printed);
    std::vector<std::string> codes;
    std::istringstream lines(printed.str());
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find(":\t");
        codes.push_back(tab == std::string::npos ? line : line.substr(tab + 2));
    }
    codes.resize(columns);

    std::vector<int> numbers(columns);
    std::vector<std::string> labels(columns);
    std::vector<const char*> labelPointers(columns), codePointers(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        numbers[i] = static_cast<int>(i + 1);
        labels[i] = populationLabel(history, i);
        labelPointers[i] = labels[i].c_str();
        codePointers[i] = codes[i].c_str();
    }
    const std::size_t start = 0;
    check(netcdf().put_vara_int(ncid_, populationVar_, &start, &columns, numbers.data()));
    check(netcdf().put_vara_string(ncid_, populationNameVar_, &start, &columns, labelPointers.data()));
    check(netcdf().put_vara_string(ncid_, populationCodeVar_, &start, &columns, codePointers.data()));
    if (!failed_) populationsWritten_ = columns;
}

void NetcdfRunFile::writeEvents(const OrvHistory3D& history) {
    const std::vector<std::string>& events = history.getEvents();
    const std::vector<long long>& steps = history.getEventSteps();
    const std::size_t count = std::min(events.size(), steps.size());
    if (count == 0 || failed_) return;
    // Held as "Iter <iteration>:<tab><text>", the text perhaps ending its
    // own line; the file keeps the iteration and the bare text apart.
    std::vector<std::string> bare(count);
    std::vector<const char*> texts(count);
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t tab = events[e].find(":\t");
        bare[e] = events[e].substr(tab == std::string::npos ? 0 : tab + 2);
        while (!bare[e].empty() && bare[e].back() == '\n') bare[e].pop_back();
        texts[e] = bare[e].c_str();
    }
    const std::size_t start = eventsWritten_;
    check(netcdf().put_vara_longlong(ncid_, eventStepVar_, &start, &count, steps.data()));
    check(netcdf().put_vara_string(ncid_, eventTextVar_, &start, &count, texts.data()));
    if (!failed_) eventsWritten_ += count;
}

void NetcdfRunFile::save(CheckpointWriter& archive) const {
    // load reads these four values back in the same order and with the same types, so the two must
    // change together. The fixed 64-bit type keeps the record independent of the width of size_t.
    archive(static_cast<uint64_t>(stepsWritten_), static_cast<uint64_t>(populationsWritten_),
            static_cast<uint64_t>(eventsWritten_), failed_);
}

void NetcdfRunFile::load(CheckpointReader& archive) {
    uint64_t steps = 0, populations = 0, events = 0;
    archive(steps, populations, events, failed_);
    stepsWritten_ = static_cast<std::size_t>(steps);
    populationsWritten_ = static_cast<std::size_t>(populations);
    eventsWritten_ = static_cast<std::size_t>(events);
}

namespace {

// Copies the definitions (dimensions, variables with their storage and
// filters, attributes, in the order they were made) and the values of file
// `in` into the new file `out`, each growing dimension cut to its length in
// `kept`. Returns the first NetCDF status that is not NC_NOERR.
int copyCut(int in, int out, const std::map<std::string, std::size_t>& kept) {
    int status = NC_NOERR;
    const auto failed = [&status](int result) {
        status = result;
        return result != NC_NOERR;
    };
    char name[NC_MAX_NAME + 1];
    int dimCount = 0, varCount = 0, attCount = 0, growingCount = 0;
    if (failed(netcdf().inq(in, &dimCount, &varCount, &attCount, nullptr))) return status;
    std::vector<int> growing(static_cast<std::size_t>(std::max(dimCount, 1)));
    if (failed(netcdf().inq_unlimdims(in, &growingCount, growing.data()))) return status;
    growing.resize(static_cast<std::size_t>(growingCount));

    const auto copyAttributes = [&](int from, int to, int count) {
        for (int a = 0; a < count; ++a) {
            if (failed(netcdf().inq_attname(in, from, a, name)) || failed(netcdf().copy_att(in, from, name, out, to)))
                return false;
        }
        return true;
    };
    if (!copyAttributes(NC_GLOBAL, NC_GLOBAL, attCount)) return status;

    // Dimension and variable ids of the new file follow the order of
    // definition, as they did in the old one.
    std::vector<std::size_t> lengths(static_cast<std::size_t>(dimCount));
    for (int d = 0; d < dimCount; ++d) {
        std::size_t length = 0;
        if (failed(netcdf().inq_dim(in, d, name, &length))) return status;
        const bool grows = std::find(growing.begin(), growing.end(), d) != growing.end();
        if (grows) {
            const auto found = kept.find(name);
            length = std::min(length, found == kept.end() ? 0 : found->second);
        }
        lengths[static_cast<std::size_t>(d)] = length;
        int id = -1;
        if (failed(netcdf().def_dim(out, name, grows ? NC_UNLIMITED : length, &id))) return status;
    }
    for (int v = 0; v < varCount; ++v) {
        nc_type type = NC_NAT;
        int rank = 0, atts = 0, id = -1;
        int dims[NC_MAX_VAR_DIMS];
        if (failed(netcdf().inq_var(in, v, name, &type, &rank, dims, &atts)) ||
            failed(netcdf().def_var(out, name, type, rank, dims, &id)))
            return status;
        if (rank > 0) {
            int storage = 0;
            std::size_t chunks[NC_MAX_VAR_DIMS];
            if (failed(netcdf().inq_var_chunking(in, v, &storage, chunks))) return status;
            if (storage == NC_CHUNKED && failed(netcdf().def_var_chunking(out, id, NC_CHUNKED, chunks))) return status;
        }
        int shuffle = 0, deflate = 0, level = 0;
        if (failed(netcdf().inq_var_deflate(in, v, &shuffle, &deflate, &level))) return status;
        if ((shuffle || deflate) && failed(netcdf().def_var_deflate(out, id, shuffle, deflate, level))) return status;
        if (!copyAttributes(v, id, atts)) return status;
    }
    if (failed(netcdf().enddef(out))) return status;

    // The values, a block of records at a time.
    constexpr std::size_t kValuesPerBlock = std::size_t{1} << 22;
    std::vector<unsigned char> bytes;
    std::vector<char*> texts;
    for (int v = 0; v < varCount; ++v) {
        nc_type type = NC_NAT;
        int rank = 0;
        int dims[NC_MAX_VAR_DIMS];
        if (failed(netcdf().inq_var(in, v, nullptr, &type, &rank, dims, nullptr))) return status;
        std::vector<std::size_t> start(static_cast<std::size_t>(rank), 0), count(static_cast<std::size_t>(rank));
        std::size_t perRecord = 1;
        for (int d = 0; d < rank; ++d) {
            count[static_cast<std::size_t>(d)] = lengths[static_cast<std::size_t>(dims[d])];
            if (d > 0) perRecord *= count[static_cast<std::size_t>(d)];
        }
        const std::size_t records = rank > 0 ? count[0] : 1;
        if (perRecord == 0 || records == 0) continue;
        std::size_t typeSize = 0;
        if (failed(netcdf().inq_type(in, type, nullptr, &typeSize))) return status;
        const std::size_t block = std::max<std::size_t>(1, kValuesPerBlock / perRecord);
        for (std::size_t first = 0; first < records; first += block) {
            const std::size_t taken = std::min(block, records - first);
            if (rank > 0) {
                start[0] = first;
                count[0] = taken;
            }
            if (type == NC_STRING) {
                texts.assign(taken * perRecord, nullptr);
                if (failed(netcdf().get_vara_string(in, v, start.data(), count.data(), texts.data()))) return status;
                const int put = netcdf().put_vara_string(out, v, start.data(), count.data(),
                                                   const_cast<const char**>(texts.data()));
                netcdf().free_string(texts.size(), texts.data());
                if (failed(put)) return status;
            } else {
                bytes.resize(taken * perRecord * typeSize);
                if (failed(netcdf().get_vara(in, v, start.data(), count.data(), bytes.data())) ||
                    failed(netcdf().put_vara(out, v, start.data(), count.data(), bytes.data())))
                    return status;
            }
        }
    }
    return NC_NOERR;
}

} // namespace

std::optional<std::string> NetcdfRunFile::restoreRecorded() {
    // The file this writer made while the model was rebuilt is not the run's.
    if (ncid_ >= 0) netcdf().close(ncid_);
    ncid_ = -1;
    // A file that had failed stays failed, untouched, as it would have.
    if (failed_) return std::nullopt;
    const std::string temporary = path_ + ".tmp";
    int in = -1, out = -1;
    int status = netcdf().open(path_.c_str(), NC_NOWRITE, &in);
    if (status == NC_NOERR) {
        status = netcdf().create(temporary.c_str(), NC_NETCDF4 | NC_CLOBBER, &out);
        if (status == NC_NOERR) {
            status = copyCut(in, out, {{"step", stepsWritten_},
                                       {"population", populationsWritten_},
                                       {"event", eventsWritten_}});
            const int closed = netcdf().close(out);
            if (status == NC_NOERR) status = closed;
        }
        netcdf().close(in);
    }
    if (status != NC_NOERR) {
        std::remove(temporary.c_str());
        return path_ + ": " + netcdf().strerror(status);
    }
    if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
        const std::string reason = path_ + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return reason;
    }
    status = netcdf().open(path_.c_str(), NC_WRITE, &ncid_);
    if (status != NC_NOERR) {
        ncid_ = -1;
        return path_ + ": " + netcdf().strerror(status);
    }
    return std::nullopt;
}
