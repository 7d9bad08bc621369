#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"

// The file a run writes so that it can go on later exactly where it was:
// a small header, read and checked before anything else, then the body with
// the model's state.
//
// The header names the file as a checkpoint (magic and format version), the
// program version that wrote it, the script it ran (its path and the
// SHA-256 of its text, from OpenSSL's libcrypto) with the options the run
// was started with, and the size and SHA-256 of the body, so that a damaged
// or foreign file is refused before its body is read.
//
// The file is written under a temporary name, synchronised to the disk and
// renamed over the previous checkpoint; the directory is synchronised too.
// A run killed at any moment leaves the previous checkpoint or the new one,
// never half of one.

inline constexpr const char* kCheckpointFile = "checkpoint.bin";

// How the checkpointed run was started: a resumed run starts the same way.
struct CheckpointRun {
    std::string scriptPath;
    std::string scriptSha256;
    int modelType = 2;
    std::vector<std::string> overrides;
    // The command line's seed, and the one drawn from the clock.
    std::optional<uint64_t> seed;
    uint64_t clockSeed = 0;
    bool netcdf = false;
    bool quiet = false;

    // Defined where the file is read and written: a damaged length in the
    // header must be caught before anything is allocated for it.
    template <class Archive>
    void serialize(Archive& archive);
};

// Writes the header and then the body that `writeBody` serialises into the
// archive it is given, straight to the file: the body is hashed on its way
// and never held whole in memory, and its size and SHA-256 are put into the
// header once it is written. Returns "<file>: <system's reason>" when that
// fails (the previous checkpoint then stays as it was).
std::optional<std::string> writeCheckpointFile(const std::string& path, const CheckpointRun& run,
                                               const std::function<void(CheckpointWriter&)>& writeBody);
// The same with a body already made.
std::optional<std::string> writeCheckpointFile(const std::string& path, const CheckpointRun& run,
                                               const std::string& body);

// A checkpoint read back: the run's start and the body, or why the file is
// refused (no checkpoint, not a checkpoint, another format or program
// version, damaged).
struct CheckpointContents {
    CheckpointRun run;
    std::string body;
    std::optional<std::string> refusal;
};
CheckpointContents readCheckpointFile(const std::string& path);

// Reads a checkpoint's body where it lies, without a copy of it.
class CheckpointBodyBuffer : public std::streambuf {
public:
    explicit CheckpointBodyBuffer(const std::string& body) {
        char* begin = const_cast<char*>(body.data());
        setg(begin, begin, begin + body.size());
    }
};

// One file the run had written when the checkpoint was taken: its length for
// a file the run appends to, its bytes for one rewritten whole at every swap.
struct OutputRecord {
    std::string path;
    uint64_t length = 0;
    bool whole = false;
    std::string content;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(path, length, whole, content);
    }
};

// The run's files in the working directory now.
std::vector<OutputRecord> recordOutputs();
// Why the files now cannot be cut back to `records` (a recorded file that
// is gone or shorter than it was), if they cannot.
std::optional<std::string> checkOutputs(const std::vector<OutputRecord>& records);
// Puts the run's files back as `records` says: appended files are cut back,
// whole files rewritten, files written after the checkpoint removed. Returns
// "<file>: <reason>" when that fails.
std::optional<std::string> restoreOutputs(const std::vector<OutputRecord>& records);
// The records a checkpoint's body begins with.
std::vector<OutputRecord> outputRecordsOf(const std::string& body);
