#include "driver/script_loader.h"

#include <fstream>

std::vector<std::string> loadScriptLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // getline stops at a line feed unless it reached the end of the file.
        if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2) lines.push_back(line);
    }
    return lines;
}
