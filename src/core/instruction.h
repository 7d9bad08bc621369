#pragma once

#include <optional>
#include <string>
#include <vector>

// A script line seen as KEY = value. The key is upper-cased and trimmed; the
// value is the text between the first and the second "=", exactly as written.
struct Instruction {
    std::string key;
    std::optional<std::string> value; // absent when the line has no "="
};

Instruction splitInstruction(const std::string& line);

// The lines that open and close the declaration block: the word alone on its
// line in any letter case, blanks after it allowed.
bool isDeclareLine(const std::string& line);
bool isEndDeclareLine(const std::string& line);

// Comments start with "/" (tested on a trimmed key, or on a raw block line).
bool isComment(const std::string& text);

// One "key: value" item of a command's ";"-separated argument list. An item
// without ":" has the whole item as both key and value.
struct Argument {
    std::string argKey;
    std::string argValue;
};

std::vector<Argument> splitArguments(const std::string& value);

// The value of a line whose key needs one; a missing "=" stops the run.
const std::string& requireValue(const Instruction& instruction);
