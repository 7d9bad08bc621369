#pragma once

#include <stdexcept>
#include <string>

// Raised by the script readers when a line cannot be interpreted at all (a
// value that is not a number, a key without its value, ...). The run driver
// catches it, reports the line it came from and ends the run.
class ScriptStop : public std::runtime_error {
public:
    explicit ScriptStop(const std::string& reason) : std::runtime_error(reason) {}
};
