#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How an item (substrate or population) is spread over the lattice at the
// start: "HOMOGENEOUS", a gradient "GRAD: gx, gy, gz", or cell by cell
// "user_defined: (i,j,k)=v; ...".

// Per-axis increments of one item's gradient; `index` names the item (0-based).
struct GradientRecord {
    int index = 0;
    double gx = 0;
    double gy = 0;
    double gz = 0;
};

// One cell entry of a user-defined distribution. Coordinates are 1-based texts
// or "*" for any cell; `value` is used for substrates, `size` for populations.
struct CellValueEntry {
    std::string x = "1";
    std::string y = "1";
    std::string z = "1";
    float value = 0;
    double size = 0;
};

using CellValueEntries = std::vector<CellValueEntry>;

bool isGradientText(const std::string& distribution);

// Whether a line of a substrate, population or phage block is a cell entry:
// it holds "(" and its key (`key`, as splitInstruction gives it) is none of
// the block's own keys, which keep their lines whatever their values hold.
bool isCellEntryLine(const std::string& line, const std::string& key, const std::vector<std::string>& blockKeys);

// The amount of a cell-entry line ("(i,j,k)=v"): a number that is finite and
// not negative (a population size also at most kMaxPopulationSize), or the
// run stops.
void checkCellEntryAmount(const std::string& entry, bool populationSize);

// The increments of a GRAD text must be finite numbers, or the run stops.
void checkGradientText(const std::string& distribution);
bool isUserDefinedText(const std::string& distribution);

// Reads the increments written after "GRAD:" into `record`; a wrong number of
// increments writes "Wrong dimension of gradient!" and leaves it unchanged.
void parseGradient(const std::string& text, int dimension, GradientRecord& record);

// The gradient part of a GRAD distribution text (after its first ":"); a text
// without ":" stops the run.
std::string gradientPart(const std::string& distribution);

// Value of item `index` in a 0-based cell: the first record of that item
// scales `base`; -1 when no record names the item.
double gradientValue(const std::vector<GradientRecord>& records, int index, double base,
                     uint64_t x, uint64_t y, uint64_t z);

// The cell entries of one item's distribution text (empty unless the text is
// user-defined). `forPopulations` reads sizes, otherwise concentrations.
CellValueEntries parseCellEntries(const std::string& distribution, bool forPopulations, int dimension);

// Whether an entry applies to the 0-based cell; "*" matches and ends the comparison.
bool entryApplies(const CellValueEntry& entry, uint64_t x, uint64_t y, uint64_t z);
