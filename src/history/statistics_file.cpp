#include "history/statistics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// The run's output status, not a model value: a test or a new run clears it.
std::optional<UnwritableOutput>& firstFailure() {
    static std::optional<UnwritableOutput> failure;
    return failure;
}

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// When a stream failed without leaving the system's reason (a write made
// through the stream itself), the two usual ones can be read off the file
// system that holds the file.
int likelyWriteError(const std::string& path) {
    struct statvfs system {};
    const std::string directory = std::filesystem::path(path).parent_path().string();
    if (::statvfs(directory.empty() ? "." : directory.c_str(), &system) != 0) return 0;
    if (system.f_flag & ST_RDONLY) return EROFS;
    if (system.f_bavail == 0) return ENOSPC;
    return 0;
}

} // namespace

namespace {
thread_local UnwritableHold* heldFailures = nullptr;
} // namespace

UnwritableHold::UnwritableHold() : outer_(heldFailures) { heldFailures = this; }

UnwritableHold::~UnwritableHold() { heldFailures = outer_; }

std::optional<UnwritableOutput> UnwritableHold::take() {
    std::optional<UnwritableOutput> first;
    first.swap(first_);
    return first;
}

void recordUnwritable(const std::string& path, const std::string& reason) {
    if (UnwritableHold* hold = heldFailures) {
        if (!hold->first_) hold->first_ = UnwritableOutput{path, reason};
        return;
    }
    if (!firstFailure()) firstFailure() = UnwritableOutput{path, reason};
}

std::optional<UnwritableOutput> firstUnwritable() { return firstFailure(); }

void resetStatisticsWarnings() { firstFailure().reset(); }

void StatisticsFile::File::keep(bool failed) {
    if (failed && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

StatisticsFile::File::int_type StatisticsFile::File::overflow(int_type c) {
    errno = 0;
    const int_type result = std::filebuf::overflow(c);
    keep(traits_type::eq_int_type(result, traits_type::eof()));
    return result;
}

std::streamsize StatisticsFile::File::xsputn(const char_type* text, std::streamsize count) {
    errno = 0;
    const std::streamsize written = std::filebuf::xsputn(text, count);
    keep(written < count);
    return written;
}

int StatisticsFile::File::sync() {
    errno = 0;
    const int result = std::filebuf::sync();
    keep(result != 0);
    return result;
}

StatisticsFile::StatisticsFile(std::string path, Mode mode)
    : path_(std::move(path)), writtenPath_(mode == Mode::Replace ? path_ + ".tmp" : path_),
      replace_(mode == Mode::Replace) {
    errno = 0;
    buffer_.open(writtenPath_, mode == Mode::Append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    int openError = errno;
    open_ = buffer_.is_open();
    if (open_) {
        // An appended file starts at its end: where the file is opened is
        // the length a failed block cuts it back to. Asking the open file
        // spares a second walk of the path.
        if (mode == Mode::Append) {
            const auto end = buffer_.pubseekoff(0, std::ios::end, std::ios::out);
            if (end != std::streampos(std::streamoff(-1))) lengthAtOpening_ = static_cast<off_t>(std::streamoff(end));
        }
        return;
    }
    if (openError == 0) {
        // The stream does not always leave the system's reason behind: ask
        // the system directly.
        const int descriptor = ::open(writtenPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0) openError = errno;
        else ::close(descriptor);
    }
    recordUnwritable(path_, systemReason(openError));
}

StatisticsFile::~StatisticsFile() { close(); }

void StatisticsFile::write(const std::string& text) {
    errno = 0;
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out_.good() && writeError_ == 0) writeError_ = errno;
}

void StatisticsFile::close() {
    if (!open_) return;
    open_ = false;
    errno = 0;
    out_.flush();
    const bool flushed = out_.good();
    const int flushError = errno;
    errno = 0;
    const bool closed = buffer_.close() != nullptr;
    const int closeError = errno;
    if (flushed && closed) {
        if (!replace_ || ::rename(writtenPath_.c_str(), path_.c_str()) == 0) return;
        const int renameError = errno;
        ::unlink(writtenPath_.c_str());
        recordUnwritable(path_, systemReason(renameError));
        return;
    }
    int error = buffer_.error() != 0 ? buffer_.error() : writeError_;
    if (error == 0) error = flushError != 0 ? flushError : closeError;
    if (error == 0) error = likelyWriteError(path_);
    recordUnwritable(path_, systemReason(error));
    // A replacement that failed leaves the old file as it was.
    if (replace_) {
        ::unlink(writtenPath_.c_str());
        return;
    }
    // Whatever part of this block reached the file goes again: the file ends
    // with the last line that was whole before.
    if (::truncate(path_.c_str(), lengthAtOpening_) != 0) {
        // A file that cannot even be cut back keeps its partial line; the run
        // stops on the failure recorded above all the same.
    }
}

bool ensureStatisticsDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return true;
    recordUnwritable(path, error.message());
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
