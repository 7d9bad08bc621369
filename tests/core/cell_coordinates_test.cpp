#include "support/capture_stderr.h"

#include "core/cell_coordinates.h"
#include "core/script_stop.h"

#include <gtest/gtest.h>

namespace {

// The largest 64-bit value, 2^64 - 1: what the unsigned subtraction 0 - 1 gives when a text names
// coordinate 0.
constexpr uint64_t kNoCell = 18446744073709551615ULL;

TEST(ParseCellCoordinates, FormsByDimension) {
    struct Case { const char* text; int dimension; CellCoordinates expected; const char* message; };
    const Case cases[] = {
        {"(1,2,3)", 3, {0, 1, 2}, ""},
        {" ( 4 , 5 ) ", 2, {3, 4, 0}, ""},
        {"5", 1, {4, 0, 0}, ""},
        {"(0,1,1)", 3, {kNoCell, 0, 0}, ""},
        {"5", 3, {9, 9, 9}, "Wrong dimension of cell!\n"},
        {"(1,2)", 3, {9, 9, 9}, "Wrong dimension of cell!\n"},
        {"(1,2,3)", 2, {9, 9, 9}, "Wrong dimension of cell!\n"},
        // A lattice has three coordinates at most, whatever the DIMENSION line said.
        {"(1,2,3,4)", 4, {9, 9, 9}, "Wrong dimension of cell!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureStderr err;
        CellCoordinates cell{9, 9, 9};
        if (c.expected != CellCoordinates{9, 9, 9}) cell = {0, 0, 0};
        parseCellCoordinates(c.text, c.dimension, cell);
        EXPECT_EQ(cell, c.expected);
        EXPECT_EQ(err.text(), c.message);
    }
}

TEST(ParseCellCoordinates, NonNumberOrTrailingCommaStops) {
    CellCoordinates cell{};
    EXPECT_THROW(parseCellCoordinates("(1,x,3)", 3, cell), ScriptStop);
    EXPECT_THROW(parseCellCoordinates("(1,2,)", 3, cell), ScriptStop);
}

} // namespace
