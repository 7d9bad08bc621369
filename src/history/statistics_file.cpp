#include "history/statistics_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <system_error>

namespace {

std::set<std::string>& reportedPaths() {
    static std::set<std::string> paths;
    return paths;
}

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

} // namespace

void warnUnwritable(const std::string& path, const std::string& reason) {
    if (!reportedPaths().insert(path).second) return;
    std::cerr << "Warning! Statistics file " << path << " cannot be written: " << reason << std::endl;
}

void resetStatisticsWarnings() { reportedPaths().clear(); }

StatisticsFile::StatisticsFile(std::string path, Mode mode) : path_(std::move(path)) {
    errno = 0;
    out_.open(path_, mode == Mode::Append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    open_ = out_.is_open();
    if (!open_) warnUnwritable(path_, systemReason(errno));
}

StatisticsFile::~StatisticsFile() { close(); }

void StatisticsFile::close() {
    if (!open_) return;
    open_ = false;
    errno = 0;
    out_.flush();
    const bool flushed = out_.good();
    const int flushError = errno;
    out_.close();
    if (!flushed || out_.fail()) warnUnwritable(path_, systemReason(flushError != 0 ? flushError : errno));
}

bool ensureStatisticsDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return true;
    warnUnwritable(path, error.message());
    return false;
}

void truncateStatisticsFile(const std::string& path) { StatisticsFile(path, StatisticsFile::Mode::Truncate); }

bool readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}
