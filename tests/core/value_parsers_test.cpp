/*
 * Pins which texts the number readers accept and that the others end in a ScriptStop. Blanks
 * around a number are tolerated, but the rest of the text has to be one complete number that fits
 * the type.
 */
#include "core/script_stop.h"
#include "core/value_parsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ValueParsers, FloatsFollowTheStrictNumberRules) {
    struct Case { const char* text; bool number; float value; };
    // "1e40" is well formed but is refused because a float ends at about 3.4e38.
    const Case cases[] = {
        {" 5 ", true, 5.0f},   {"-2.5e1", true, -25.0f}, {"+.5", true, 0.5f}, {"5.", true, 5.0f},
        {"1e", false, 0},      {"2+", false, 0},         {"", false, 0},      {"   ", false, 0},
        {"1,5", false, 0},     {"0x10", false, 0},       {"5 6", false, 0},   {"1e40", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.number)
            EXPECT_EQ(readFloat(c.text), c.value);
        else
            EXPECT_THROW(readFloat(c.text), ScriptStop);
    }
    // Infinity and NaN are accepted when spelled out, in any of these letter cases, even though an
    // overflowing number is not.
    EXPECT_TRUE(std::isinf(readFloat("inf")));
    EXPECT_TRUE(std::isinf(readDouble("-Infinity")));
    EXPECT_TRUE(std::isnan(readFloat("NaN")));
    // Far beyond the float range, so this would fail if readDouble went through a float.
    EXPECT_DOUBLE_EQ(readDouble("1e300"), 1e300);
}

TEST(ValueParsers, IntegersAndCounts) {
    EXPECT_EQ(readInt(" 2147483647"), std::numeric_limits<int>::max());
    EXPECT_EQ(readInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(readInt("+7"), 7);
    // The first two lie one step outside the int range whose ends are accepted above.
    for (const char* bad : {"2147483648", "-2147483649", "7.5", "1e3", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readInt(bad), ScriptStop);
    }
    // A minus sign wraps around as in unsigned arithmetic, so -1 gives 2^64 - 1, the same as the
    // largest count written out below.
    EXPECT_EQ(readCount("-1"), 18446744073709551615ULL);
    EXPECT_EQ(readCount(" 42 "), 42u);
    EXPECT_EQ(readCount("18446744073709551615"), 18446744073709551615ULL);
    for (const char* bad : {"18446744073709551616", "1.0", "x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readCount(bad), ScriptStop);
    }
}

TEST(ValueParsers, StopMessageQuotesTheText) {
    try {
        readDouble("abc");
        // Without this line the test would pass if the text were accepted, as the check in the
        // handler would never run.
        FAIL() << "no stop";
    } catch (const ScriptStop& stop) {
        EXPECT_STREQ(stop.what(), "\"abc\" is not a number");
    }
}

} // namespace
