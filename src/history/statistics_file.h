#pragma once

#include <fstream>
#include <string>

// One statistics file opened for writing. A file that cannot be opened or
// written does not stop the run: the error stream gets one warning per path
// for the whole run, naming the path and the system's reason, and the writes
// go nowhere.
class StatisticsFile {
public:
    enum class Mode { Truncate, Append };

    StatisticsFile(std::string path, Mode mode);
    // Closes the file (see close()).
    ~StatisticsFile();
    StatisticsFile(const StatisticsFile&) = delete;
    StatisticsFile& operator=(const StatisticsFile&) = delete;

    bool isOpen() const { return open_; }
    std::ofstream& stream() { return out_; }
    void write(const std::string& text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }
    // Flushes and closes; a failed write is reported like a failed open.
    void close();

private:
    std::string path_;
    std::ofstream out_;
    bool open_ = false;
};

// Reports a statistics file or directory that cannot be written, once per
// path for the whole run: "Warning! Statistics file <path> cannot be
// written: <reason>".
void warnUnwritable(const std::string& path, const std::string& reason);
// Forgets which paths were reported (a new run, or a test).
void resetStatisticsWarnings();

// Creates a directory with its missing parents; a failure is reported by
// warnUnwritable and returns false.
bool ensureStatisticsDirectory(const std::string& path);

// Opens and closes a file for writing, leaving it empty.
void truncateStatisticsFile(const std::string& path);

// The whole content of a text file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text);
