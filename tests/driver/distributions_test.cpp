/*
 * Checks the helpers that read distribution texts, which describe either a gradient or a list of
 * cell values. For gradients, gradientPart cuts off the text after the colon, parseGradient fills
 * a record and gradientValue computes a cell's value from it. For user-defined texts,
 * parseCellEntries makes the entries and entryApplies decides whether one covers a given cell.
 */
#include "support/capture_stderr.h"

#include "driver/distributions.h"
#include "core/script_stop.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseGradient, IncrementsPerAxis) {
    struct Case { const char* text; int dimension; double gx, gy, gz; bool wrongDimension; };
    // Brackets are optional, but there must be one number per axis. With too few, the record keeps
    // its zeros: "0.1, 0" in three dimensions does not even set gx.
    const Case cases[] = {
        {" 0.5", 1, 0.5, 0, 0, false},
        {"(0.1, 0.2, 0.3)", 3, 0.1, 0.2, 0.3, false},
        {"0.1, 0", 2, 0.1, 0, 0, false},
        {"0.1", 3, 0, 0, 0, true},
        {"0.1, 0", 3, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureStderr err;
        GradientRecord record;
        parseGradient(c.text, c.dimension, record);
        EXPECT_DOUBLE_EQ(record.gx, c.gx);
        EXPECT_DOUBLE_EQ(record.gy, c.gy);
        EXPECT_DOUBLE_EQ(record.gz, c.gz);
        EXPECT_EQ(err.text(), c.wrongDimension ? "Wrong dimension of gradient!\n" : "");
    }
}

TEST(ParseGradient, TextAfterTheColonOrStop) {
    // The space after the colon is kept; parseGradient accepts it.
    EXPECT_EQ(gradientPart("grad: 0.1, 0, 0"), " 0.1, 0, 0");
    EXPECT_THROW(gradientPart("GRAD 0.1"), ScriptStop);
    EXPECT_TRUE(isGradientText("Grad:1"));
    EXPECT_TRUE(isUserDefinedText("USER_DEFINED:(1)=3"));
    EXPECT_FALSE(isGradientText("HOMOGENEOUS"));
}

TEST(GradientValue, BaseAtOriginAndIncrementPerStep) {
    std::vector<GradientRecord> records{{1, 0.5, 0, 0}, {0, 0.1, 0.2, 0.3}, {0, 9, 9, 9}};
    EXPECT_DOUBLE_EQ(gradientValue(records, 1, 100, 0, 0, 0), 100);
    EXPECT_DOUBLE_EQ(gradientValue(records, 1, 100, 2, 0, 0), 200); // doubles every two cells
    // The increments add up to 0.6, so the value is 1.6 * 10 = 16; the later record for substrate
    // 0 would have given 280.
    EXPECT_DOUBLE_EQ(gradientValue(records, 0, 10, 1, 1, 1), (0.1 + 1 + 0.2 + 0.3) * 10); // first record wins
    // No record names substrate 2, and -1 says so.
    EXPECT_DOUBLE_EQ(gradientValue(records, 2, 10, 0, 0, 0), -1);
}

TEST(CellEntries, EntriesOfAUserDefinedText) {
    // The flag chooses the field that receives the number: value when false, size when true.
    CellValueEntries entries = parseCellEntries("user_defined:(1,1,1)=5;(2,*,1)=7", false, 3);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].x, "2");
    EXPECT_EQ(entries[1].y, "*");
    EXPECT_FLOAT_EQ(entries[1].value, 7);

    CellValueEntries sizes = parseCellEntries("User_Defined:(3)=250.5", true, 1);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].x, "3");
    // In one dimension the coordinates not written are filled in as "1".
    EXPECT_EQ(sizes[0].y, "1");
    EXPECT_DOUBLE_EQ(sizes[0].size, 250.5);

    // A text of another kind is no error and simply has no entries.
    EXPECT_TRUE(parseCellEntries("HOMOGENEOUS", false, 3).empty());
    EXPECT_THROW(parseCellEntries("user_defined:(1,1,1)=lots", false, 3), ScriptStop);
}

TEST(CellEntries, MalformedEntriesAreReported) {
    const std::string badSyntax = "Bad syntax! Cell coordinates should be written in this way: (i,j,k)\n";
    {
        // A trailing ";" leaves an entry for cell (1,1,1) with value 0.
        CaptureStderr err;
        CellValueEntries entries = parseCellEntries("user_defined:(2,2,2)=5;", false, 3);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].x, "1");
        EXPECT_FLOAT_EQ(entries[1].value, 0);
        EXPECT_EQ(err.text(), badSyntax);
    }
    {
        // Too few coordinates for the lattice: skipped with the same message.
        CaptureStderr err;
        CellValueEntries entries = parseCellEntries("user_defined:(2,2)=5;(1,1,1)=3", false, 3);
        // The short entry is dropped without ending the reading, so the one after it is still
        // found.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FLOAT_EQ(entries[0].value, 3);
        EXPECT_EQ(err.text(), badSyntax);
    }
}

TEST(CellEntries, MatchingStopsAtTheFirstStar) {
    // Entries keep their coordinates as text counted from 1, while entryApplies takes a cell
    // counted from 0: "2" matches x = 1.
    CellValueEntry second{"2", "*", "1"};
    EXPECT_TRUE(entryApplies(second, 1, 0, 0));
    EXPECT_TRUE(entryApplies(second, 1, 7, 4)); // z is never compared after the star
    EXPECT_FALSE(entryApplies(second, 0, 7, 4));
    CellValueEntry anywhere{"*", "3", "3"};
    // With the star first nothing is compared, so the 3s do not exclude cell (5,0,0).
    EXPECT_TRUE(entryApplies(anywhere, 5, 0, 0));
    CellValueEntry exact{"1", "2", "3"};
    EXPECT_TRUE(entryApplies(exact, 0, 1, 2));
    EXPECT_FALSE(entryApplies(exact, 0, 1, 1));
    // A coordinate that is neither a number nor a star stops the script when it is compared.
    EXPECT_THROW(entryApplies(CellValueEntry{"x", "1", "1"}, 0, 0, 0), ScriptStop);
}

} // namespace
