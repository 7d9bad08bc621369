#pragma once

#include <string>
#include <vector>

#include "history/allele_spectra.h"

// One allele concentration table on disk: a header "Al.values:" with one
// column per allele value ever seen, and one line per recorded step with the
// share carried by each value.
namespace concentration_table {

// Significant digits of the shares in data lines.
inline constexpr int kShareDigits = 4;

// True when `stored` prints as `share` in a data line.
bool printsAlike(double share, double stored);

// The headers of a group of tables (a cell's, or the lattice's) as the run
// last wrote them or read them, so that a swap does not read its tables back.
// A table is known only while the run has seen it end with a whole line and
// all its writes since have succeeded; any other table is read from disk, as
// is every table the first time a resumed run meets it. A run that started
// afresh, with the earlier run's outputs removed, knows that a table it never
// wrote is not there (see knowsEveryTable).
class KnownHeaders {
public:
    // The header's values, or nullptr when the table must be read.
    const std::vector<float>* find(const std::string& path) const;
    // True when the table is known not to exist.
    bool absent(const std::string& path) const;
    // The table now starts with `headerLine` (without its line end).
    void remember(const std::string& path, const std::string& headerLine);
    // The table is there but must be read again.
    void forget(const std::string& path);
    // Every table of the group that exists is one the run wrote.
    void knowsEveryTable(bool every) { everyTable_ = every; }

private:
    struct Table {
        std::string path;
        std::vector<float> values;
        bool known = false;
    };
    // The entry of `path`, added (not known) when there is none.
    Table& entry(const std::string& path);
    std::vector<Table> tables_;
    bool everyTable_ = false;
};

// Creates (truncating) the table with a header listing the entries' values.
void create(const std::string& path, const AlleleList& entries, KnownHeaders& known);

// The values of the header; false when the table cannot be read or its first
// line is no header.
bool readHeader(const std::string& path, KnownHeaders& known, std::vector<float>& values);

// Adds a column for every value of `current` that is not within the allele
// tolerance of a known value; earlier lines get "0" there. A missing table is
// created from `current`; a table without a header line (or with an empty
// one) gets a header from `current` above its other lines.
void widen(const std::string& path, const AlleleList& current, KnownHeaders& known);

// One data line: the step number, then for every header value the weight of
// the first matching entry divided by `divisor` (kShareDigits significant digits;
// "0" where none matches, or where the divisor is 0).
void appendLine(std::string& text, long long step, const std::vector<float>& header, const AlleleList& spectrum,
                double divisor = 1.0);

} // namespace concentration_table
