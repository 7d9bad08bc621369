#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>

// One statistics file opened for writing. A file that cannot be opened or
// written is recorded (see firstUnwritable) and its writes go nowhere; the
// driver looks at the record after every swap and stops the run at the first
// one. What a failed write leaves behind is never a half-written line: the
// file is cut back to the length it had when it was opened, so that an
// appended block is there whole or not at all.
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
    void write(const std::string& text);
    // Flushes and closes; a failed write is recorded like a failed open, and
    // the file is cut back to its length at opening.
    void close();

private:
    std::string path_;
    std::ofstream out_;
    off_t lengthAtOpening_ = 0;
    // The system's reason for the first failed write, taken at once.
    int writeError_ = 0;
    bool open_ = false;
};

// A statistics file or directory that could not be written, with the
// system's reason.
struct UnwritableOutput {
    std::string path;
    std::string reason;
};

// Records a statistics file or directory that cannot be written; the first
// one of the run is kept.
void recordUnwritable(const std::string& path, const std::string& reason);
// The first statistics file or directory of the run that could not be
// written, if any.
std::optional<UnwritableOutput> firstUnwritable();
// Forgets the recorded failure (a new run, or a test).
void resetStatisticsWarnings();

// Creates a directory with its missing parents; a failure is recorded by
// recordUnwritable and returns false.
bool ensureStatisticsDirectory(const std::string& path);

// Opens and closes a file for writing, leaving it empty.
void truncateStatisticsFile(const std::string& path);

// The whole content of a text file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text);
