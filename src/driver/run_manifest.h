#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What "run.json" says about one run: how it was started, with which inputs,
// and how far it got. Rewritten whole (temporary file, then rename) when the
// run starts and when it ends, so a reader never sees half of it.
struct RunManifest {
    std::vector<std::string> commandLine;
    std::string scriptPath;
    std::string scriptSha256;
    std::vector<std::string> overrides;
    std::optional<uint64_t> seed;
    int modelType = 2;
    // Threads that stepped the cells.
    int threads = 1;
    // The output format when it is not the default text ("netcdf"); text runs
    // leave it out.
    std::string output;
    std::string startTime;
    std::string endTime;
    // "running", "completed", "stopped" or "interrupted".
    std::string status = "running";
    uint64_t iterations = 0;
    std::string stopMessage;

    std::string toJson() const;
};

// Writes the manifest to `path` atomically; on failure returns the reason.
std::optional<std::string> writeManifest(const std::filesystem::path& path, const RunManifest& manifest);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256Hex(const std::string& bytes);
