#include "driver/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFile = ".microcosm.lock";

// What a run writes at the top of its directory: one directory, and files
// with these names or with names that start with the fitness-view prefix.
constexpr const char* kStatisticsDirectory = "statistics";
constexpr const char* kOutputFiles[] = {"log.txt",         "run.json",   "run.json.tmp",   "popSize.txt",
                                        "dump.substr.txt", "events.txt", "events.txt.tmp", "popCodes.txt",
                                        "popCodes.txt.tmp", "checkpoint.bin", "checkpoint.bin.tmp"};
constexpr const char* kFitnessViewPrefix = "fitnessView_";

// Only a file where the run writes a file, and a directory where it makes
// one, is the run's: anything else of the same name is the user's.
bool isRunOutput(const fs::directory_entry& entry) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    if (name == kStatisticsDirectory) return entry.is_directory(error) && !entry.is_symlink(error);
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
    return std::find_if(std::begin(kOutputFiles), std::end(kOutputFiles),
                        [&](const char* output) { return name == output; }) != std::end(kOutputFiles) ||
           name.rfind(kFitnessViewPrefix, 0) == 0;
}

bool isInput(const fs::path& path, const std::vector<fs::path>& inputs) {
    std::error_code error;
    for (const fs::path& input : inputs)
        if (fs::equivalent(path, input, error)) return true;
    return false;
}

} // namespace

RunDirectoryLock::~RunDirectoryLock() {
    if (descriptor_ < 0) return;
    // The file goes while it is still locked, so that no run waits on a file
    // that is no longer the directory's lock.
    ::unlink(kLockFile);
    ::close(descriptor_);
}

std::optional<std::string> RunDirectoryLock::acquire(const std::string& shownName) {
    // A lock taken on a file that an ending run removed meanwhile locks
    // nothing: then the lock is taken again on the new file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int descriptor = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            const int error = errno;
            return "Cannot lock the output directory " + shownName + ": " + std::strerror(error);
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            if (error == EWOULDBLOCK)
                return "Another run is using the output directory " + shownName + " (one run per directory)";
            return "Cannot lock the output directory " + shownName + ": " + std::strerror(error);
        }
        struct stat held {}, named {};
        if (::fstat(descriptor, &held) == 0 && ::stat(kLockFile, &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            descriptor_ = descriptor;
            return std::nullopt;
        }
        ::close(descriptor);
    }
    return "Cannot lock the output directory " + shownName + ": its lock file keeps changing";
}

EarlierOutputs removeEarlierOutputs(const std::vector<fs::path>& inputs) {
    EarlierOutputs outputs;
    std::error_code error;
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        if (isRunOutput(entry) && !isInput(entry.path(), inputs)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        const std::string name = path.filename().string();
        fs::remove_all(path, error);
        if (error) {
            outputs.problem = "Cannot remove " + name + " of an earlier run: " + error.message();
            return outputs;
        }
        outputs.removed.push_back(name);
    }
    return outputs;
}

namespace {

bool keptAsOutput(const std::string& name) {
    return name != "run.json" && name != "checkpoint.bin" && !name.ends_with(".tmp");
}

// Adds the regular files under the directory `descriptor` (named `prefix`)
// to `files`, and closes the descriptor. A large lattice writes one file per
// cell and kind of statistic, so the walk asks the system once per file: the
// entry's type comes with the directory listing, and its length from one
// stat relative to the open directory.
void collectFiles(int descriptor, const std::string& prefix, std::vector<RunOutputFile>& files) {
    DIR* directory = ::fdopendir(descriptor);
    if (directory == nullptr) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat status {};
        if (::fstatat(::dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string path = prefix + "/" + name;
        if (S_ISDIR(status.st_mode)) {
            const int inner = ::openat(::dirfd(directory), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) collectFiles(inner, path, files);
        } else if (S_ISREG(status.st_mode) && keptAsOutput(name)) {
            files.push_back(RunOutputFile{path, static_cast<uint64_t>(status.st_size)});
        }
    }
    ::closedir(directory);
}

} // namespace

std::vector<RunOutputFile> runOutputFiles() {
    std::vector<RunOutputFile> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        if (!isRunOutput(entry)) continue;
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error)) {
            const int descriptor = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (descriptor >= 0) collectFiles(descriptor, name, files);
            continue;
        }
        struct stat status {};
        if (keptAsOutput(name) && ::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            files.push_back(RunOutputFile{name, static_cast<uint64_t>(status.st_size)});
    }
    std::sort(files.begin(), files.end(),
              [](const RunOutputFile& a, const RunOutputFile& b) { return a.path < b.path; });
    return files;
}
