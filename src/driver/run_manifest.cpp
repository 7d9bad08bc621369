/*
 * Records a run as JSON and puts it on disk so that a reader finds either the previous manifest or
 * the complete new one. writeManifest takes its text from toJson, fills a temporary file and
 * renames it over the target; on failure it returns the file name and the system's reason.
 * sha256Hex supplies the script's fingerprint.
 */
#include "driver/run_manifest.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string RunManifest::toJson() const {
    // The ordered variant keeps the keys in the order they are assigned here.
    nlohmann::ordered_json json;
    json["program"] = "microcosm";
    json["version"] = MICROCOSM_VERSION;
    json["command_line"] = commandLine;
    json["script"] = {{"path", scriptPath}, {"sha256", scriptSha256}};
    json["overrides"] = overrides;
    // A seed or end time not yet known is written as null, so the key is present in the manifest
    // written before the run too.
    json["seed"] = seed ? nlohmann::ordered_json(*seed) : nlohmann::ordered_json(nullptr);
    json["model_type"] = modelType;
    json["threads"] = threads;
    if (!output.empty()) json["output"] = output;
    json["start_time"] = startTime;
    json["end_time"] = endTime.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(endTime);
    json["status"] = status;
    json["iterations"] = iterations;
    json["stop_message"] = stopMessage.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(stopMessage);
    // Script lines and paths need not be valid UTF-8: replace what is not.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<std::string> writeManifest(const std::filesystem::path& path, const RunManifest& manifest) {
    const std::string text = manifest.toJson();
    // The temporary file lies beside the target because rename cannot cross file systems.
    const std::filesystem::path temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return temporary.string() + ": " + std::strerror(errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk. The reason
            // is built before close and unlink, which may overwrite errno.
            const std::string reason = temporary.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            ::unlink(temporary.c_str());
            return reason;
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string reason = temporary.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return reason;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = path.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return reason;
    }
    return std::nullopt;
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x4f becomes "4f", and the 32 digest bytes become 64
        // characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

