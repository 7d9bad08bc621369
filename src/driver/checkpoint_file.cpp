#include "driver/checkpoint_file.h"

#include "core/checkpoint_types.h"
#include "driver/run_directory.h"
#include "driver/run_manifest.h"
#include "history/statistics_paths.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr const char* kMagic = "microcosm checkpoint";
// Raised whenever the layout of the header or of the body changes.
constexpr uint32_t kFormatVersion = 2;

// The texts of a header are short. A length beyond this one comes from a
// damaged or foreign file and is refused before anything is allocated for it
// (it could ask for more memory than the machine has).
constexpr cereal::size_type kLongestHeaderText = 1 << 20;

// Reads or writes a text of the header; written as the library writes any
// string, read with its length checked first.
template <class Archive>
void headerText(Archive& archive, std::string& text) {
    if constexpr (Archive::is_loading::value) {
        cereal::size_type size = 0;
        archive(cereal::make_size_tag(size));
        if (size > kLongestHeaderText) throw cereal::Exception("a text of the checkpoint header is too long");
        text.resize(static_cast<std::size_t>(size));
        archive(cereal::binary_data(text.data(), text.size()));
    } else {
        archive(text);
    }
}

struct Header {
    std::string magic = kMagic;
    uint32_t format = kFormatVersion;
    std::string programVersion = MICROCOSM_VERSION;
    CheckpointRun run;
    uint64_t bodySize = 0;
    std::string bodySha256;

    template <class Archive>
    void serialize(Archive& archive) {
        // The magic and the format come first, so that a file of another
        // format is told apart before the rest is read.
        headerText(archive, magic);
        archive(format);
        if (magic != kMagic || format != kFormatVersion) return;
        headerText(archive, programVersion);
        archive(run, bodySize);
        headerText(archive, bodySha256);
    }
};

} // namespace

template <class Archive>
void CheckpointRun::serialize(Archive& archive) {
    headerText(archive, scriptPath);
    headerText(archive, scriptSha256);
    archive(modelType);
    // The overrides, as the library writes a list: their count, then each.
    cereal::size_type count = overrides.size();
    archive(cereal::make_size_tag(count));
    if (count > kLongestHeaderText) throw cereal::Exception("the checkpoint header lists too many overrides");
    overrides.resize(static_cast<std::size_t>(count));
    for (std::string& text : overrides) headerText(archive, text);
    archive(seed, clockSeed, netcdf, quiet);
}

namespace {

std::string reasonOf(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Writes all of `bytes`; false with errno set on failure.
bool writeAll(int descriptor, const char* bytes, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(descriptor, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace {

// The body's bytes on their way to the file: gathered in a buffer, hashed
// and written a buffer at a time. The first failed write keeps its error
// number; what comes after it is dropped.
class HashingFileBuffer : public std::streambuf {
public:
    explicit HashingFileBuffer(int descriptor)
        : descriptor_(descriptor), buffer_(std::size_t{1} << 20), digest_(EVP_MD_CTX_new()) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        if (digest_ == nullptr || EVP_DigestInit_ex(digest_, EVP_sha256(), nullptr) != 1) error_ = ENOMEM;
    }
    ~HashingFileBuffer() override { EVP_MD_CTX_free(digest_); }
    HashingFileBuffer(const HashingFileBuffer&) = delete;
    HashingFileBuffer& operator=(const HashingFileBuffer&) = delete;

    // Writes out what is buffered; the body's size and SHA-256 (hex), or the
    // error number of the first failure.
    int finish(uint64_t& size, std::string& sha256) {
        drain();
        if (error_ != 0) return error_;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(digest_, digest, &length) != 1) return ENOMEM;
        static const char* const hex = "0123456789abcdef";
        sha256.clear();
        for (unsigned int i = 0; i < length; ++i) {
            sha256 += hex[digest[i] >> 4];
            sha256 += hex[digest[i] & 15];
        }
        size = size_;
        return 0;
    }

protected:
    int_type overflow(int_type c) override {
        drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return error_ == 0 ? traits_type::not_eof(c) : traits_type::eof();
    }
    int sync() override {
        drain();
        return error_ == 0 ? 0 : -1;
    }

private:
    void drain() {
        const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        if (count == 0 || error_ != 0) return;
        if (EVP_DigestUpdate(digest_, buffer_.data(), count) != 1) {
            error_ = ENOMEM;
            return;
        }
        size_ += count;
        if (!writeAll(descriptor_, buffer_.data(), count)) error_ = errno;
    }

    int descriptor_;
    std::vector<char> buffer_;
    EVP_MD_CTX* digest_;
    uint64_t size_ = 0;
    int error_ = 0;
};

} // namespace

std::optional<std::string> writeCheckpointFile(const std::string& path, const CheckpointRun& run,
                                               const std::function<void(CheckpointWriter&)>& writeBody) {
    // The header is written with a zero size and a hash of zeros; both are
    // the header's last fields and of fixed width, and are written over once
    // the body is out.
    Header header;
    header.run = run;
    header.bodySha256.assign(64, '0');
    std::ostringstream headerBytes;
    {
        cereal::BinaryOutputArchive archive(headerBytes);
        archive(header);
    }
    const std::string headerImage = headerBytes.str();
    const std::size_t patchAt = headerImage.size() - (sizeof(uint64_t) + sizeof(cereal::size_type) + 64);

    const std::string temporary = path + ".tmp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return reasonOf(temporary, errno);
    const auto fail = [&](int error) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return reasonOf(temporary, error);
    };
    if (!writeAll(descriptor, headerImage.data(), headerImage.size())) return fail(errno);
    int error = 0;
    {
        HashingFileBuffer buffer(descriptor);
        std::ostream out(&buffer);
        {
            cereal::BinaryOutputArchive archive(out);
            try {
                writeBody(archive);
            } catch (const cereal::Exception&) {
                // The stream failed under the archive; the buffer kept why.
            }
        }
        error = buffer.finish(header.bodySize, header.bodySha256);
    }
    if (error != 0) return fail(error);
    std::ostringstream patch;
    {
        cereal::BinaryOutputArchive archive(patch);
        archive(header.bodySize);
        headerText(archive, header.bodySha256);
    }
    const std::string patchBytes = patch.str();
    if (patchBytes.size() != headerImage.size() - patchAt ||
        ::pwrite(descriptor, patchBytes.data(), patchBytes.size(), static_cast<off_t>(patchAt)) !=
            static_cast<ssize_t>(patchBytes.size()))
        return fail(errno != 0 ? errno : EIO);
    if (::fsync(descriptor) != 0) return fail(errno);
    if (::close(descriptor) != 0) {
        const std::string reason = reasonOf(temporary, errno);
        ::unlink(temporary.c_str());
        return reason;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = reasonOf(path, errno);
        ::unlink(temporary.c_str());
        return reason;
    }
    // The rename itself reaches the disk with the directory.
    const std::string directory = std::filesystem::path(path).parent_path().string();
    const int directoryDescriptor = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor >= 0) {
        ::fsync(directoryDescriptor);
        ::close(directoryDescriptor);
    }
    return std::nullopt;
}

std::optional<std::string> writeCheckpointFile(const std::string& path, const CheckpointRun& run,
                                               const std::string& body) {
    return writeCheckpointFile(path, run, [&body](CheckpointWriter& archive) {
        archive(cereal::binary_data(body.data(), body.size()));
    });
}

CheckpointContents readCheckpointFile(const std::string& path) {
    CheckpointContents contents;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        contents.refusal = std::strerror(errno);
        return contents;
    }
    Header header;
    header.magic.clear();
    bool complete = false;
    try {
        cereal::BinaryInputArchive archive(in);
        archive(header);
        complete = true;
    } catch (const cereal::Exception&) {
        // Too short for its header, or not a checkpoint at all.
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (header.magic != kMagic) {
        contents.refusal = "it is not a checkpoint of microcosm";
        return contents;
    }
    if (header.format != kFormatVersion) {
        contents.refusal = "it has checkpoint format " + std::to_string(header.format) + "; this program reads format " +
                           std::to_string(kFormatVersion);
        return contents;
    }
    if (!complete) {
        contents.refusal = "it is damaged (its header is cut short)";
        return contents;
    }
    if (header.programVersion != MICROCOSM_VERSION) {
        contents.refusal = "it was written by microcosm " + header.programVersion + "; this is microcosm " +
                           MICROCOSM_VERSION;
        return contents;
    }
    // The body is read at its size in one piece, once the file is known to
    // hold that much: a damaged size must not ask for memory the file
    // cannot fill.
    const std::streamoff bodyStart = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff fileEnd = in.tellg();
    in.seekg(bodyStart);
    const bool sized = in && bodyStart >= 0 && static_cast<uint64_t>(fileEnd - bodyStart) == header.bodySize;
    if (sized) {
        contents.body.resize(static_cast<std::size_t>(header.bodySize));
        in.read(contents.body.data(), static_cast<std::streamsize>(contents.body.size()));
    }
    if (!sized || !in || sha256Hex(contents.body) != header.bodySha256) {
        contents.body.clear();
        contents.refusal = "it is damaged (its contents do not match its header)";
        return contents;
    }
    contents.run = header.run;
    return contents;
}

namespace {

// Files the history rewrites whole at every swap: their bytes at the
// checkpoint are kept, not their length.
bool rewrittenWhole(const std::string& path) {
    return path == statistics_paths::kEventsFile || path == statistics_paths::kPopCodesFile ||
           path.starts_with(std::string(statistics_paths::kCellConcentrationDirectory) + "/") ||
           path.starts_with(std::string(statistics_paths::kGlobalConcentrationDirectory) + "/");
}

std::optional<uint64_t> lengthOf(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

bool readAll(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// run.nc is put back by its own writer: its length says nothing of what
// it holds, and it must not be cut or removed as a text file would be.
bool restoredByItsWriter(const std::string& path) { return path == statistics_paths::kRunNetcdfFile; }

} // namespace

std::vector<OutputRecord> recordOutputs() {
    std::vector<OutputRecord> records;
    for (const RunOutputFile& file : runOutputFiles()) {
        if (restoredByItsWriter(file.path)) continue;
        OutputRecord record;
        record.path = file.path;
        record.whole = rewrittenWhole(file.path);
        if (record.whole) {
            if (!readAll(file.path, record.content)) continue;
            record.length = record.content.size();
        } else {
            record.length = file.length;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<std::string> checkOutputs(const std::vector<OutputRecord>& records) {
    for (const OutputRecord& record : records) {
        if (record.whole) continue;
        const std::optional<uint64_t> length = lengthOf(record.path);
        if (!length) return "the run's file " + record.path + " is gone";
        if (*length < record.length)
            return "the run's file " + record.path + " is shorter than when the checkpoint was written";
    }
    return std::nullopt;
}

std::optional<std::string> restoreOutputs(const std::vector<OutputRecord>& records) {
    std::set<std::string> recorded;
    for (const OutputRecord& record : records) recorded.insert(record.path);
    for (const RunOutputFile& file : runOutputFiles()) {
        const std::string& path = file.path;
        if (recorded.count(path) != 0 || restoredByItsWriter(path)) continue;
        if (std::remove(path.c_str()) != 0) return reasonOf(path, errno);
    }
    for (const OutputRecord& record : records) {
        if (!record.whole) {
            if (::truncate(record.path.c_str(), static_cast<off_t>(record.length)) != 0)
                return reasonOf(record.path, errno);
            continue;
        }
        const std::string temporary = record.path + ".tmp";
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(record.path).parent_path(), ignored);
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0) return reasonOf(temporary, errno);
        if (!writeAll(descriptor, record.content.data(), record.content.size())) {
            const std::string reason = reasonOf(temporary, errno);
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return reason;
        }
        ::close(descriptor);
        if (std::rename(temporary.c_str(), record.path.c_str()) != 0) return reasonOf(record.path, errno);
    }
    return std::nullopt;
}

std::vector<OutputRecord> outputRecordsOf(const std::string& body) {
    CheckpointBodyBuffer buffer(body);
    std::istream in(&buffer);
    cereal::BinaryInputArchive archive(in);
    std::vector<OutputRecord> records;
    archive(records);
    return records;
}
