// What the system alone charges for a run's files: the least processor time
// (user and kernel) any program needs to leave the same files, with the same
// bytes, on the same file system.
//
// Point MICROCOSM_OUTPUT_DIR at the directory a finished run wrote. Every
// regular file under it is read into memory once; each benchmark repetition
// then writes the whole tree afresh in a scratch directory beside it (removed
// untimed). By default each file is made with all its bytes in one write, the
// least any writer could do. With MICROCOSM_OUTPUT_APPENDS=n it is written as
// the program writes its history: every file is made empty first, then opened
// and appended to once per swap, its bytes split at line ends into n parts
// (2: the first swap and the last). No number is formatted; the bytes are
// already text.
//
// The time is the floor under the output of that run: what the program spends
// beyond it is its own formatting and bookkeeping. The counters give the
// number of files and of bytes, and the processor seconds per run are the
// benchmark's "cpu_time".

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OutputFile {
    fs::path relative;
    std::string bytes;
    // Where each append after the first starts, at a line end.
    std::vector<std::size_t> cuts;
};

struct OutputTree {
    fs::path root;
    std::vector<fs::path> directories;
    std::vector<OutputFile> files;
    std::size_t bytes = 0;
    int appends = 0;
};

int appendCount() {
    const char* text = std::getenv("MICROCOSM_OUTPUT_APPENDS");
    if (text == nullptr || *text == '\0') return 0;
    const int count = std::atoi(text);
    if (count < 0) throw std::runtime_error("MICROCOSM_OUTPUT_APPENDS must be a whole number of at least 0");
    return count;
}

// Splits the bytes into `parts` runs of whole lines, as even as the lines allow.
std::vector<std::size_t> lineCuts(const std::string& bytes, int parts) {
    std::vector<std::size_t> cuts;
    for (int k = 1; k < parts; ++k) {
        std::size_t at = bytes.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(parts);
        const std::size_t end = bytes.find('\n', at);
        at = end == std::string::npos ? bytes.size() : end + 1;
        cuts.push_back(std::max(at, cuts.empty() ? std::size_t{0} : cuts.back()));
    }
    return cuts;
}

OutputTree readTree(const fs::path& root, int appends) {
    OutputTree tree;
    tree.root = root;
    tree.appends = appends;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        if (entry.is_directory()) {
            tree.directories.push_back(relative);
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().string());
            tree.bytes += bytes.size();
            std::vector<std::size_t> cuts = lineCuts(bytes, appends);
            tree.files.push_back({relative, std::move(bytes), std::move(cuts)});
        }
    }
    // Parents before children, files in a steady order.
    std::sort(tree.directories.begin(), tree.directories.end());
    std::sort(tree.files.begin(), tree.files.end(),
              [](const OutputFile& a, const OutputFile& b) { return a.relative < b.relative; });
    return tree;
}

void writeAll(int fd, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), path.string());
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void openAndWrite(const fs::path& path, int flags, const char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
    writeAll(fd, data, size, path);
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path.string());
}

// The files are made empty, then every file gets its k-th part in pass k;
// without appends each file is made with all its bytes.
void writeTree(const OutputTree& tree, const fs::path& target) {
    fs::create_directories(target);
    for (const fs::path& directory : tree.directories) fs::create_directory(target / directory);
    std::vector<std::string> paths;
    paths.reserve(tree.files.size());
    for (const OutputFile& file : tree.files) paths.push_back((target / file.relative).string());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& bytes = tree.files[i].bytes;
        const std::size_t size = tree.appends == 0 ? bytes.size() : 0;
        openAndWrite(paths[i], O_WRONLY | O_CREAT | O_TRUNC, bytes.data(), size);
    }
    for (int part = 0; part < tree.appends; ++part) {
        for (std::size_t i = 0; i < tree.files.size(); ++i) {
            const OutputFile& file = tree.files[i];
            const std::size_t begin = part == 0 ? 0 : file.cuts[static_cast<std::size_t>(part - 1)];
            const std::size_t end =
                part + 1 == tree.appends ? file.bytes.size() : file.cuts[static_cast<std::size_t>(part)];
            openAndWrite(paths[i], O_WRONLY | O_APPEND, file.bytes.data() + begin, end - begin);
        }
    }
}

void BM_OutputFloor(benchmark::State& state) {
    const char* root = std::getenv("MICROCOSM_OUTPUT_DIR");
    if (root == nullptr || *root == '\0') {
        state.SkipWithError("set MICROCOSM_OUTPUT_DIR to the directory of a finished run");
        return;
    }
    OutputTree tree;
    try {
        tree = readTree(root, appendCount());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const fs::path scratch = fs::path(root).parent_path() / (fs::path(root).filename().string() + ".floor");
    fs::remove_all(scratch);
    for (auto _ : state) {
        try {
            writeTree(tree, scratch);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.PauseTiming();
        fs::remove_all(scratch);
        state.ResumeTiming();
    }
    fs::remove_all(scratch);
    state.counters["files"] = static_cast<double>(tree.files.size());
    state.counters["bytes"] = static_cast<double>(tree.bytes);
    state.counters["opens"] = static_cast<double>(tree.files.size() * static_cast<std::size_t>(tree.appends + 1));
}

}  // namespace

BENCHMARK(BM_OutputFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3);
