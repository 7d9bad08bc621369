/*
 * Names and writes the output files of the in/out-breeding strategy, turning paths that cannot be
 * written into warnings. The prefix from resolveOutputPrefix() goes into a name function, and the
 * resulting path into writeFitnessViewFile() or writeFileOnce(). Two static tables, of the paths
 * already reported and of the views already written, last for the whole process and are keyed by
 * absolute name.
 */
#include "strategies/in_out_breeding_output.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char* const DIRECTORY_FILE = "dirName.txt";

// A view wider than this would take gigabytes (and hours) for every phase.
constexpr double MAX_VIEW_POINTS_PER_AXIS = 10000;

// Gives different spellings of one path the same key: with /work as working directory,
// "out//a.txt" and "out/a.txt" both become "/work/out/a.txt". Symbolic links are not followed.
std::string absoluteName(const std::string& path) {
    std::error_code error;
    fs::path full = fs::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// Each problem with a file or directory is reported once, not once per
// genotype grown.
bool firstReport(const std::string& path) {
    static std::set<std::string> reported;
    return reported.insert(absoluteName(path)).second;
}

void reportUnwritable(const std::string& path) {
    if (firstReport(path)) std::cerr << "Warning! The file cannot be written:\t" << path << "\n";
}

} // namespace

std::string resolveOutputPrefix() {
    std::ifstream in(DIRECTORY_FILE);
    if (!in) return "";
    std::string directory;
    if (!(in >> directory)) return "";
    in.close();

    std::error_code error;
    // An absolute name replaces the working directory in this join, and a directory that already
    // exists is no error.
    fs::create_directories(fs::current_path(error) / directory, error);
    if (error) {
        if (firstReport(directory)) {
            std::cerr << "Warning! The output directory named in " << DIRECTORY_FILE
                      << " cannot be created:\t" << directory << "\t(" << error.message()
                      << "); the files are written to the working directory\n";
        }
        return "";
    }
    return directory + "//";
}

std::string fitnessViewFileName(const std::string& prefix, int populationIndex, int64_t generation) {
    return prefix + "fitnessView_" + std::to_string(populationIndex) + "_on_" + std::to_string(generation) +
           "_generation.txt";
}

std::string peakFileName(const std::string& prefix, int populationIndex) {
    return prefix + "peak_detected_" + std::to_string(populationIndex) + ".txt";
}

std::string zoneFileName(const std::string& prefix, int populationIndex) {
    return prefix + "zone_detected_" + std::to_string(populationIndex) + ".txt";
}

void writeFitnessViewFile(const std::string& path, const FitnessLandscape& landscape, int phase) {
    // The same view is asked for by every genotype in every cell during the
    // generation a phase begins; writing it once is enough.
    static std::map<std::string, std::pair<const FitnessLandscape*, int>> written;
    const std::string key = absoluteName(path);
    auto found = written.find(key);
    const std::pair<const FitnessLandscape*, int> content{&landscape, phase};
    std::error_code error;
    // The landscape is compared by address, and the file check brings back a view deleted during
    // the run.
    if (found != written.end() && found->second == content && fs::is_regular_file(path, error)) return;
    if (landscape.viewPointsPerAxis() > MAX_VIEW_POINTS_PER_AXIS) {
        if (firstReport(path)) {
            std::cerr << "Warning! The allele range up to " << landscape.alleleMax()
                      << " is too wide for a fitness view of at most " << MAX_VIEW_POINTS_PER_AXIS
                      << " points a side; the view is not written:\t" << path << "\n";
        }
        return;
    }

    std::ofstream out(path, std::ios::trunc);
    if (out) landscape.writeView(out, phase);
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested
    // afterwards for that reason.
    out.close();
    if (!out) {
        // The old content may be gone through truncation, so its entry must go too, or a later
        // request for that view could be skipped.
        if (found != written.end()) written.erase(found);
        reportUnwritable(path);
        return;
    }
    written[key] = content;
}

void writeFileOnce(const std::string& path, const std::string& text) {
    std::error_code error;
    // A file left by an earlier run counts too and keeps its text.
    if (fs::exists(path, error)) return;
    std::ofstream out(path);
    out << text;
    out.close();
    if (!out) reportUnwritable(path);
}
