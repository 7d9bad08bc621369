/*
 * Pins how a script line is split into key and value, and how a value is split into arguments. A
 * line without an equals sign is not an error in itself; it stops the script only when its value
 * is demanded.
 */
#include "core/instruction.h"
#include "core/script_stop.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitInstruction, KeyIsUpperCasedAndTrimmedValueKeptAsWritten) {
    struct Case { const char* line; const char* key; const char* value; };
    // The value runs from the first equals sign to the second, so "a==b" has an empty value. That
    // differs from having none, which null marks here.
    const Case cases[] = {
        {"volume = 5", "VOLUME", " 5"},
        {"  VOLUME=5", "VOLUME", "5"},
        {"VOLUME = 5 = 6", "VOLUME", " 5 "},
        {"Name = Bug One", "NAME", " Bug One"},
        {"a==b", "A", ""},
        {"VOLUME : 5", "VOLUME : 5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Instruction instruction = splitInstruction(c.line);
        EXPECT_EQ(instruction.key, c.key);
        if (c.value == nullptr)
            EXPECT_FALSE(instruction.value.has_value());
        else
            EXPECT_EQ(instruction.value.value_or("<none>"), c.value);
    }
}

TEST(SplitInstruction, CommentsAndMissingValues) {
    EXPECT_TRUE(isComment(splitInstruction("   // MUT_DENSITY = 3").key));
    EXPECT_TRUE(isComment(splitInstruction("/ note").key));
    // Only the key decides, so a comment sign behind a value does not make the line a comment.
    EXPECT_FALSE(isComment(splitInstruction("VOLUME = 1 // note").key));
    EXPECT_THROW(requireValue(splitInstruction("VOLUME 5")), ScriptStop);
}

TEST(SplitArguments, ItemsCutAtSemicolonsAndFirstColon) {
    // An item without a colon, such as "7", is both key and value, and the final semicolon opens a
    // fifth, empty item.
    std::vector<Argument> arguments = splitArguments(" location : (1,2,3) ; TYPE:N ; 7 ; a:b:c;");
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[0].argKey, "location");
    EXPECT_EQ(arguments[0].argValue, "(1,2,3)");
    EXPECT_EQ(arguments[1].argKey, "TYPE");
    EXPECT_EQ(arguments[1].argValue, "N");
    EXPECT_EQ(arguments[2].argKey, "7");
    EXPECT_EQ(arguments[2].argValue, "7");
    EXPECT_EQ(arguments[3].argKey, "a");
    EXPECT_EQ(arguments[3].argValue, "b:c");
    EXPECT_EQ(arguments[4].argKey, "");
}

} // namespace
