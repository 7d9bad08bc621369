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

// Creates (truncating) the table with a header listing the entries' values.
void create(const std::string& path, const AlleleList& entries);

// The values of the header; false when the table cannot be read or its first
// line is no header.
bool readHeader(const std::string& path, std::vector<float>& values);

// Adds a column for every value of `current` that is not within the allele
// tolerance of a known value; earlier lines get "0" there. A missing table is
// created from `current`; a table without a header line (or with an empty
// one) gets a header from `current` above its other lines.
void widen(const std::string& path, const AlleleList& current);

// One data line: the step number, then for every header value the weight of
// the first matching entry divided by `divisor` (kShareDigits significant digits;
// "0" where none matches, or where the divisor is 0).
void appendLine(std::string& text, long long step, const std::vector<float>& header, const AlleleList& spectrum,
                double divisor = 1.0);

} // namespace concentration_table
