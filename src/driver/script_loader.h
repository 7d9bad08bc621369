#pragma once

#include <string>
#include <vector>

// The lines of a script that are longer than two characters, exactly as
// written (a carriage return before a line feed belongs to the line end).
// A file that cannot be read yields no lines.
std::vector<std::string> loadScriptLines(const std::string& path);
// The same from the script's text.
std::vector<std::string> splitScriptLines(const std::string& text);
