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

void recordUnwritable(const std::string& path, const std::string& reason) {
    if (!firstFailure()) firstFailure() = UnwritableOutput{path, reason};
}

std::optional<UnwritableOutput> firstUnwritable() { return firstFailure(); }

void resetStatisticsWarnings() { firstFailure().reset(); }

StatisticsFile::StatisticsFile(std::string path, Mode mode) : path_(std::move(path)) {
    struct stat status {};
    if (mode == Mode::Append && ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        lengthAtOpening_ = status.st_size;
    errno = 0;
    out_.open(path_, mode == Mode::Append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    int openError = errno;
    open_ = out_.is_open();
    if (open_) return;
    if (openError == 0) {
        // The stream does not always leave the system's reason behind: ask
        // the system directly.
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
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
    out_.close();
    const int closeError = errno;
    if (flushed && !out_.fail()) return;
    int error = writeError_ != 0 ? writeError_ : flushError != 0 ? flushError : closeError;
    if (error == 0) error = likelyWriteError(path_);
    recordUnwritable(path_, systemReason(error));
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
