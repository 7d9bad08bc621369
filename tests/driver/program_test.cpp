/*
 * Checks that parseModelType accepts leading blanks and a sign, ignores text after the digits,
 * gives 0 without digits and caps large values at 2147483647.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelTypeArgument, ReadLikeADecimalInteger) {
    struct Case { const char* text; int type; };
    const Case cases[] = {{"1", 1}, {" 2", 2}, {"+1", 1}, {"-3", -3}, {"1x", 1},
                          {"one", 0}, {"", 0}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseModelType(c.text), c.type);
    }
}

} // namespace
