#pragma once

#include <cstdint>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The directory a run writes into (the working directory once the run has
// entered it). One run at a time may use it: the run holds an exclusive lock
// on a lock file there for its whole life, and the lock file goes when the
// run ends.
class RunDirectoryLock {
public:
    RunDirectoryLock() = default;
    ~RunDirectoryLock();
    RunDirectoryLock(const RunDirectoryLock&) = delete;
    RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;

    // Takes the lock of the working directory; `shownName` names the
    // directory in the message. Returns the message when another run holds
    // it or the lock file cannot be made.
    std::optional<std::string> acquire(const std::string& shownName);

private:
    int descriptor_ = -1;
};

// Removes from the working directory what an earlier run wrote there: the
// statistics tree and the files a run names itself (log, manifest, lattice
// tables, events, population codes, fitness views). Nothing else is touched,
// and `inputs` (the script, the plug-in directory) never. Returns the names
// removed, and a message for the first one that could not be removed.
struct EarlierOutputs {
    std::vector<std::string> removed;
    std::optional<std::string> problem;
};
EarlierOutputs removeEarlierOutputs(const std::vector<std::filesystem::path>& inputs);

// One file the run has written: its path relative to the working directory
// and its length in bytes.
struct RunOutputFile {
    std::string path;
    uint64_t length = 0;
};

// The files the run has written into the working directory so far (the
// statistics tree and the files named as above, not the manifest, the
// checkpoint or temporary files), sorted by path.
std::vector<RunOutputFile> runOutputFiles();
