#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// Raised by the script readers when a line cannot be interpreted at all (a
// value that is not a number, a key without its value, ...). The run driver
// catches it, reports the line it came from and ends the run. A mistake found
// later than its line was read (at initialisation, say) names that line.
class ScriptStop : public std::runtime_error {
public:
    explicit ScriptStop(const std::string& reason) : std::runtime_error(reason) {}
    ScriptStop(const std::string& reason, std::size_t line) : std::runtime_error(reason), line_(line) {}

    // The script line (0-based) that holds the mistake, when it is not the
    // line being read.
    const std::optional<std::size_t>& line() const { return line_; }

private:
    std::optional<std::size_t> line_;
};

// Raised when an output of the run cannot be written (a full disk, a
// directory where a file belongs, lost permissions): the run ends at once,
// since everything it computed from then on would be lost.
class OutputStop : public std::runtime_error {
public:
    explicit OutputStop(const std::string& reason) : std::runtime_error(reason) {}
};
