/*
 * Reads and evaluates the texts that spread a substrate or population over the lattice. The check
 * functions test the numbers in a text and stop the run on a bad one, without keeping anything.
 * parseGradient and parseCellEntries turn such texts into records, and gradientValue and
 * entryApplies then use those records to answer for one 0-based cell. A wrong number of increments
 * or coordinates is only reported on the error stream, whereas a gradient without a colon throws.
 */
#include "driver/distributions.h"

#include "core/value_parsers.h"
#include "core/script_stop.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <cmath>
#include <iostream>

namespace {

// Neighbouring separators are not merged: "a,,b" gives three pieces with an empty middle one, and
// an empty text gives one empty piece. Callers that test the number of pieces depend on this.
std::vector<std::string> cut(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(separators));
    return pieces;
}

} // namespace

bool isGradientText(const std::string& distribution) {
    return boost::algorithm::istarts_with(distribution, "GRAD");
}

bool isCellEntryLine(const std::string& line, const std::string& key, const std::vector<std::string>& blockKeys) {
    if (line.find('(') == std::string::npos) return false;
    for (const std::string& own : blockKeys)
        if (key == own) return false;
    return true;
}

void checkCellEntryAmount(const std::string& entry, bool populationSize) {
    // The amount is what follows the last "=", so "(1,2,3)=0.5" is checked as 0.5. The coordinates
    // are not looked at here; parseCellEntries reads them.
    const std::size_t equals = entry.rfind('=');
    if (equals == std::string::npos) return; // reported as bad syntax at initialisation
    const double amount = readDouble(entry.substr(equals + 1));
    const std::string what = "the cell entry's amount";
    if (populationSize)
        requireSize(amount, what);
    else
        requireAmount(amount, what);
}

// Checks the numbers only. Whether there are as many increments as lattice axes is decided in
// parseGradient, which is given the dimension.
void checkGradientText(const std::string& distribution) {
    std::string increments = gradientPart(distribution);
    boost::algorithm::erase_all(increments, "(");
    boost::algorithm::erase_all(increments, ")");
    for (const std::string& piece : cut(increments, ",")) {
        const double value = readDouble(piece);
        // An infinite increment would spoil even the first cell, because gradientValue multiplies
        // it by the coordinate 0 and the result is NaN.
        if (!std::isfinite(value))
            throw ScriptStop("the gradient increment " + boost::algorithm::trim_copy(piece) + " is not a finite number");
    }
}

bool isUserDefinedText(const std::string& distribution) {
    return boost::algorithm::istarts_with(distribution, "user_defined");
}

std::string gradientPart(const std::string& distribution) {
    std::size_t colon = distribution.find(':');
    if (colon == std::string::npos)
        throw ScriptStop("the gradient \"" + distribution + "\" has no \":\" before its increments");
    return distribution.substr(colon + 1);
}

// Expects the text that gradientPart returns, without the "GRAD:" prefix, since the first piece is
// read directly as a number.
void parseGradient(const std::string& text, int dimension, GradientRecord& record) {
    std::string padded = text + " ";
    // Parentheses around the increments are allowed, as in "GRAD: (0.5, 0, 0)".
    boost::algorithm::erase_all(padded, "(");
    boost::algorithm::erase_all(padded, ")");
    if (padded.find(',') == std::string::npos) {
        if (dimension != 1) {
            std::cerr << "Wrong dimension of gradient!" << std::endl;
            return;
        }
        record.gx = readDouble(padded);
        return;
    }
    std::vector<std::string> pieces = cut(padded, ",");
    // The number of increments has to equal the dimension: in 2D "0.5, 0" sets gx and gy and
    // leaves gz alone, while "0.5, 0, 0" is refused.
    if (dimension < 1 || pieces.size() != static_cast<std::size_t>(dimension)) {
        std::cerr << "Wrong dimension of gradient!" << std::endl;
        return;
    }
    record.gx = readDouble(pieces[0]);
    if (dimension >= 2) record.gy = readDouble(pieces[1]);
    if (dimension == 3) record.gz = readDouble(pieces[2]);
}

double gradientValue(const std::vector<GradientRecord>& records, int index, double base,
                     uint64_t x, uint64_t y, uint64_t z) {
    for (const GradientRecord& record : records) {
        if (record.index != index) continue;
        // The added 1 makes cell (0,0,0) get exactly the base value. With gx = 0.5, the other
        // increments 0 and base = 2, the cell at x = 3 gets (1.5 + 1) * 2 = 5.
        return (static_cast<double>(x) * record.gx + 1 + static_cast<double>(y) * record.gy +
                static_cast<double>(z) * record.gz) * base;
    }
    return -1;
}

CellValueEntries parseCellEntries(const std::string& distribution, bool forPopulations, int dimension) {
    CellValueEntries entries;
    if (!isUserDefinedText(distribution)) return entries;
    std::vector<std::string> parts = cut(distribution, ":");
    if (parts.size() < 2) return entries;
    for (std::string text : cut(parts[1], ";")) {
        CellValueEntry& entry = entries.emplace_back();
        boost::algorithm::erase_all(text, "(");
        if (text.find('=') == std::string::npos) {
            std::cerr << "Bad syntax! Cell coordinates should be written in this way: (i,j,k)" << std::endl;
            continue;
        }
        std::vector<std::string> sides = cut(text, "=");
        boost::algorithm::erase_all(sides[0], ")");
        std::vector<std::string> coordinates = cut(sides[0], ",");
        for (std::string& coordinate : coordinates) boost::algorithm::trim(coordinate);
        // Axes the lattice does not have keep the entry's default "1", which entryApplies matches
        // with 0-based coordinate 0, the only layer there is. Coordinates beyond the wanted ones
        // are ignored, so a 1D lattice reads just the first.
        std::size_t wanted = dimension == 3 ? 3 : dimension == 2 ? 2 : 1;
        if (coordinates.size() < wanted) {
            // Fewer coordinates than the lattice has axes: the entry names no cell.
            std::cerr << "Bad syntax! Cell coordinates should be written in this way: (i,j,k)" << std::endl;
            entries.pop_back();
            continue;
        }
        std::array<std::string*, 3> targets{&entry.x, &entry.y, &entry.z};
        for (std::size_t axis = 0; axis < wanted; ++axis) {
            *targets[axis] = coordinates[axis];
            // A coordinate is "*" or a whole number; anything else stops the
            // run here, where its line is known, not while cells are built.
            if (coordinates[axis] != "*") readCount(coordinates[axis]);
        }
        std::string amount = boost::algorithm::trim_copy(sides[1]);
        if (forPopulations)
            entry.size = readDouble(amount);
        else
            entry.value = readFloat(amount);
    }
    return entries;
}

// Compares axis by axis, turning the 0-based cell into the entry's 1-based numbers: "3" matches x
// = 2. Because "*" ends the loop, the axes after it are not compared, so "(3,*,1)" applies to
// every cell with x = 2, whatever its z.
bool entryApplies(const CellValueEntry& entry, uint64_t x, uint64_t y, uint64_t z) {
    const std::array<const std::string*, 3> coordinates{&entry.x, &entry.y, &entry.z};
    const std::array<uint64_t, 3> cell{x, y, z};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (*coordinates[axis] == "*") return true;
        if (readCount(*coordinates[axis]) != cell[axis] + 1) return false;
    }
    return true;
}
