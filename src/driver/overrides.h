#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What --set overrides did to a script's lines.
struct OverriddenScript {
    // Line position -> the override ("KEY=VALUE") that wrote the line.
    std::map<std::size_t, std::string> writtenLines;
    // Why an override cannot be applied (unknown key or block, no
    // declaration section); the lines are then left as they were.
    std::optional<std::string> error;
};

// Rewrites the declaration section of `lines` as the overrides ask, in order,
// as if the script said it. "KEY=VALUE" sets a top-level key:
// the last top-level line with that key takes the new value, or, when there
// is none, a line "KEY = VALUE" is added before "end declare". "BLOCK.KEY=VALUE"
// does the same inside the population or phage block with that name
// (POP_NAME) or number (its header's), or the NSUB or SSUB block with that
// SUB_NAME, adding the line before the block's end. Values are not read here:
// the declaration parser reads the written lines like any other.
OverriddenScript applyOverrides(std::vector<std::string>& lines, const std::vector<std::string>& overrides);
