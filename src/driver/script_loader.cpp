#include "driver/script_loader.h"

#include <fstream>
#include <sstream>

std::vector<std::string> loadScriptLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return splitScriptLines(text.str());
}

std::vector<std::string> splitScriptLines(const std::string& text) {
    std::vector<std::string> lines;
    // A byte-order mark, which some editors put before the first line, is no
    // part of it.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    std::size_t begin = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        std::string line = text.substr(begin, end - begin);
        // Only a line that ends in a line feed has a carriage return as part
        // of its line end; the last line of a file without one keeps it.
        if (ended && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2) lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}
