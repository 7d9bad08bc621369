#include "history/statistics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

void replaceUnwritable(const std::string& path, const std::string& reason) {
    firstFailure() = UnwritableOutput{path, reason};
}

std::optional<UnwritableOutput> firstUnwritable() { return firstFailure(); }

void resetStatisticsWarnings() { firstFailure().reset(); }

namespace {

// Room of the buffer that gathers what is printed into a file's stream.
constexpr std::size_t kGatherBytes = 1 << 16;

// New files get the permissions a program's files usually get, less the
// user's mask.
constexpr mode_t kNewFileMode = 0666;

// For calls whose failure changes nothing: a file that cannot even be cut
// back keeps its partial line, and the run stops on the failure recorded
// before all the same.
void ignoreResult(int) {}

} // namespace

StatisticsFile::StatisticsFile(std::string path, Mode mode)
    : path_(std::move(path)), writtenPath_(mode == Mode::Replace ? path_ + ".tmp" : path_), mode_(mode) {
    // A file that is emptied or replaced is so even when nothing is written
    // to it; an appended one waits for its first bytes.
    if (mode_ != Mode::Append) openFile();
}

StatisticsFile::~StatisticsFile() { close(); }

bool StatisticsFile::openFile() {
    if (mode_ == Mode::Append) {
        // Most appended files are there already. Opening them without asking
        // for a creation spares the lock on their directory that a creation
        // takes, which threads writing the files of one directory would
        // otherwise queue for.
        descriptor_ = ::open(writtenPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (descriptor_ < 0 && errno == ENOENT)
            descriptor_ = ::open(writtenPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
    } else {
        descriptor_ = ::open(writtenPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    }
    if (descriptor_ >= 0) return true;
    fail(errno);
    return false;
}

bool StatisticsFile::send(const char* data, std::size_t size) {
    if (failed_ || closed_) return false;
    if (size == 0) return true;
    if (descriptor_ < 0 && !openFile()) return false;
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            fail(written < 0 ? errno : 0);
            return false;
        }
        sent_ += written;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void StatisticsFile::fail(int error) {
    if (failed_) return;
    failed_ = true;
    if (error == 0) error = likelyWriteError(path_);
    recordUnwritable(path_, systemReason(error));
    if (descriptor_ < 0) return;
    if (mode_ == Mode::Replace) {
        // A replacement that failed leaves the old file as it was.
        ::close(descriptor_);
        ::unlink(writtenPath_.c_str());
    } else {
        // Whatever part of this block reached the file goes again: the file
        // ends with the last line that was whole before.
        struct stat status {};
        if (::fstat(descriptor_, &status) == 0) ignoreResult(::ftruncate(descriptor_, lengthAtOpening(status.st_size)));
        ::close(descriptor_);
    }
    descriptor_ = -1;
}

void StatisticsFile::write(std::string_view text) {
    if (!gather_.drain()) return;
    send(text.data(), text.size());
}

bool StatisticsFile::close() {
    if (closed_) return !failed_;
    gather_.drain();
    closed_ = true;
    if (descriptor_ < 0) return !failed_;
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0 && errno != EINTR) {
        const int error = errno;
        failed_ = true;
        recordUnwritable(path_, systemReason(error));
        if (mode_ == Mode::Replace) {
            ::unlink(writtenPath_.c_str());
        } else {
            struct stat status {};
            if (::stat(writtenPath_.c_str(), &status) == 0)
                ignoreResult(::truncate(writtenPath_.c_str(), lengthAtOpening(status.st_size)));
        }
        return false;
    }
    if (mode_ != Mode::Replace || ::rename(writtenPath_.c_str(), path_.c_str()) == 0) return true;
    const int renameError = errno;
    ::unlink(writtenPath_.c_str());
    failed_ = true;
    recordUnwritable(path_, systemReason(renameError));
    return false;
}

bool StatisticsFile::Gather::drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending == 0) return true;
    setp(buffer_.get(), buffer_.get() + kGatherBytes);
    return file_.send(buffer_.get(), pending);
}

StatisticsFile::Gather::int_type StatisticsFile::Gather::overflow(int_type c) {
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(kGatherBytes);
        setp(buffer_.get(), buffer_.get() + kGatherBytes);
    } else if (!drain()) {
        return traits_type::eof();
    }
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize StatisticsFile::Gather::xsputn(const char_type* text, std::streamsize count) {
    if (count <= 0) return 0;
    const auto size = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(count));
        return count;
    }
    // A piece larger than the room left: what is gathered goes first, then
    // the piece is gathered, or sent at once when it would fill the buffer.
    if (!drain()) return 0;
    if (size >= kGatherBytes) return file_.send(text, size) ? count : 0;
    if (!buffer_) {
        buffer_ = std::make_unique<char[]>(kGatherBytes);
        setp(buffer_.get(), buffer_.get() + kGatherBytes);
    }
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    return count;
}

bool ensureStatisticsDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return true;
    recordUnwritable(path, error.message());
    return false;
}

void truncateStatisticsFile(const std::string& path) {
    // At the start of a run most of these files are not there yet. Making
    // one without opening it spares the system an open file and its
    // closing. Anything else (a file that is there, a file system that
    // makes none this way, a failure to report) goes the usual way.
    if (::mknod(path.c_str(), S_IFREG | kNewFileMode, 0) == 0) return;
    StatisticsFile(path, StatisticsFile::Mode::Truncate);
}

bool readWholeFile(const std::string& path, std::string& text) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    text.clear();
    // A regular file is read in one go, as long as its size says (the run
    // is its only writer); anything else is read on to its end. A file that
    // opens but cannot be read counts as empty.
    struct stat status {};
    const bool sized = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    if (sized) {
        text.resize(static_cast<std::size_t>(status.st_size));
        std::size_t have = 0;
        while (have < text.size()) {
            const ssize_t got = ::read(descriptor, text.data() + have, text.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        text.resize(have);
        ::close(descriptor);
        return true;
    }
    char chunk[1 << 14];
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return true;
}
