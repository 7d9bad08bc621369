#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/types.h>

// One statistics file opened for writing. A file that cannot be opened or
// written is recorded (see firstUnwritable) and its writes go nowhere; the
// driver looks at the record after every swap and stops the run at the first
// one. What a failed write leaves behind is never a half-written line: the
// file is cut back to the length it had when it was opened, so that an
// appended block is there whole or not at all.
//
// A file that is rewritten whole at every swap (Replace) is written under a
// temporary name and renamed over the old one when it is closed, so that a
// run ended at any moment leaves either the old file or the new one.
//
// The swaps open hundreds of thousands of these files, so each costs as few
// calls to the system as it can: a block handed to write() goes to the file
// in one write, text printed into stream() is gathered and goes in large
// pieces, and an appended file is opened only once there is something to
// append.
class StatisticsFile {
public:
    enum class Mode { Truncate, Append, Replace };

    StatisticsFile(std::string path, Mode mode);
    // Closes the file (see close()).
    ~StatisticsFile();
    StatisticsFile(const StatisticsFile&) = delete;
    StatisticsFile& operator=(const StatisticsFile&) = delete;

    // False once the file could not be opened or written.
    bool isOpen() const { return !failed_ && !closed_; }
    std::ostream& stream() { return out_; }
    void write(std::string_view text);
    // Writes what the stream still holds and closes; a failed write is
    // recorded like a failed open, and the file is cut back to its length at
    // opening. True when the file holds everything written to it.
    bool close();

private:
    // Gathers what is printed into the stream, and hands it to the file when
    // its buffer is full and when the file is closed.
    class Gather : public std::streambuf {
    public:
        explicit Gather(StatisticsFile& file) : file_(file) {}
        bool drain();

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char_type* text, std::streamsize count) override;
        int sync() override { return drain() ? 0 : -1; }

    private:
        StatisticsFile& file_;
        std::unique_ptr<char[]> buffer_;
    };

    bool openFile();
    // Writes every byte, or records the first failure and cuts the file back.
    bool send(const char* data, std::size_t size);
    void fail(int error);
    // The length the file had when it was opened: what it holds now less
    // what this object put there.
    off_t lengthAtOpening(off_t lengthNow) const { return lengthNow >= sent_ ? lengthNow - sent_ : 0; }

    std::string path_;
    // Where the bytes go: the path itself, or its temporary name (Replace).
    std::string writtenPath_;
    Mode mode_;
    int descriptor_ = -1;
    // Bytes this object has put in the file, a partial write's included.
    off_t sent_ = 0;
    bool failed_ = false;
    bool closed_ = false;
    Gather gather_{*this};
    std::ostream out_{&gather_};
};

// A statistics file or directory that could not be written, with the
// system's reason.
struct UnwritableOutput {
    std::string path;
    std::string reason;
};

// Records a statistics file or directory that cannot be written; the first
// one of the run is kept. On a thread that holds its failures (see
// UnwritableHold) the failure is held there instead.
void recordUnwritable(const std::string& path, const std::string& reason);

// Records the failure as the run's first, in place of any recorded so far:
// for a failure that a run on one thread would have met before them.
void replaceUnwritable(const std::string& path, const std::string& reason);

// While one lives, the failures of the calling thread are held in it rather
// than recorded for the run. Cells whose files are written on several threads
// at once each hold theirs; the owner records them afterwards in cell order,
// so that the run reports the failure a run on one thread would.
class UnwritableHold {
public:
    UnwritableHold();
    ~UnwritableHold();
    UnwritableHold(const UnwritableHold&) = delete;
    UnwritableHold& operator=(const UnwritableHold&) = delete;
    // The first failure held since the last call, emptied.
    std::optional<UnwritableOutput> take();

private:
    friend void recordUnwritable(const std::string& path, const std::string& reason);
    std::optional<UnwritableOutput> first_;
    UnwritableHold* outer_;
};
// The first statistics file or directory of the run that could not be
// written, if any.
std::optional<UnwritableOutput> firstUnwritable();
// Forgets the recorded failure (a new run, or a test).
void resetStatisticsWarnings();

// Creates a directory with its missing parents; a failure is recorded by
// recordUnwritable and returns false.
bool ensureStatisticsDirectory(const std::string& path);

// Leaves the file empty, making it when it is missing; a file that cannot be
// made or emptied is recorded as any other (see firstUnwritable).
void truncateStatisticsFile(const std::string& path);

// The whole content of a text file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& text);
