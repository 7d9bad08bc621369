// libFuzzer target: arbitrary bytes become a model script and go through the
// real run driver (script loading, declarations, initialisation, commands and
// the final write-out), in a scratch directory of its own.
//
// The work of one input is bounded here, and only here: a lattice with more
// cells than kMaxCells, a population with more allele combinations than
// kMaxCombinations, more than kMaxSubSteps lattice sub-steps per iteration,
// more than kMaxSubstrates substrates, or more than kMaxIterations iterations
// in total are cut short by this harness (the input then simply ends), so that
// a slow input is not mistaken for a hang. Lattices and combinations beyond
// what the program itself accepts still reach the program, which must refuse
// them on its own.
//
// A first line "#MODELTYPE n" (ignored by the program, since it comes before
// "declare") selects the population model of the input; the default is 2.
//
// Besides crashes, a run that writes a population size that is not a number,
// infinite or negative into a population-size table is a finding: the
// program must refuse the values that lead there.

#include "driver/orv_processor.h"
#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "history/statistics_file.h"
#include "population/allele_combinations.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "population/population_genome.h"
#include "space/environment.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

constexpr uint64_t kMaxCells = 27;
constexpr uint64_t kMaxIterations = 6;
constexpr uint64_t kMaxSubSteps = 4; // ANTIVISCOSITY: lattice sub-steps per iteration
constexpr int kMaxSubstrates = 64;
constexpr double kMaxCombinations = 512;
// Largest lattice the program builds; larger ones must be refused by the program.
constexpr uint64_t kProgramMaxCells = 100000000;

// Thrown by the harness to end an input whose work exceeds the bounds above.
struct WorkBoundReached {};

class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double largestCombinations(const Community& community) {
    double largest = 0;
    const int modelType = community.getParameters().modelType;
    for (const PolymorphPopulation* population : community.getPopulations())
        if (population != nullptr) largest = std::max(largest, alleleCombinations(population->getGenome(), modelType));
    return largest;
}

// The work one input may take: a few cells, iterations, sub-steps and
// substrates, and populations of few genotypes. Past a bound the run ends
// by WorkBoundReached.
class WorkBounds {
public:
    RunLimits limits() {
        return {
            .beforeInitialisation = [](const OrvProcessor3D& processor) { checkModel(processor); },
            .iterations = [this](const OrvProcessor3D& processor, uint64_t count) { return take(processor, count); },
        };
    }

private:
    static void checkModel(const OrvProcessor3D& processor) {
        const ScriptDeclarations& d = processor.declarations;
        // Sizes the program refuses (below 1, or beyond its own limit) go
        // through to the program, which must say so.
        if (d.sizeX >= 1 && d.sizeY >= 1 && d.sizeZ >= 1) {
            const uint64_t cells = uint64_t(d.sizeX) * uint64_t(d.sizeY) * uint64_t(d.sizeZ);
            if (cells > kMaxCells && cells <= kProgramMaxCells) throw WorkBoundReached{};
        }
        if (largestCombinations(processor.declaredCommunity) > kMaxCombinations ||
            processor.runParameters.antiviscosity > kMaxSubSteps ||
            d.substrateSet.nsCount + d.substrateSet.ssCount > kMaxSubstrates)
            throw WorkBoundReached{};
    }

    uint64_t take(const OrvProcessor3D& processor, uint64_t count) {
        if (count == 0) return 0;
        if (iterationsLeft_ == 0 || tooManyCombinations(processor)) throw WorkBoundReached{};
        const uint64_t granted = count < iterationsLeft_ ? count : iterationsLeft_;
        iterationsLeft_ -= granted;
        return granted;
    }

    static bool tooManyCombinations(const OrvProcessor3D& processor) {
        if (largestCombinations(processor.declaredCommunity) > kMaxCombinations) return true;
        const Lattice3D* lattice = processor.lattice.get();
        if (!lattice) return false;
        for (uint64_t x = 0; x < lattice->getSizeX(); ++x)
            for (uint64_t y = 0; y < lattice->getSizeY(); ++y)
                for (uint64_t z = 0; z < lattice->getSizeZ(); ++z)
                    if (const Environment* cell = lattice->getCell(x, y, z);
                        cell != nullptr && largestCombinations(cell->getCommunity()) > kMaxCombinations)
                        return true;
        return false;
    }

    uint64_t iterationsLeft_ = kMaxIterations;
};

int modelTypeOf(const uint8_t* data, std::size_t size) {
    static constexpr char kTag[] = "#MODELTYPE ";
    const std::size_t tag = sizeof(kTag) - 1;
    if (size > tag && std::memcmp(data, kTag, tag) == 0) return data[tag] == '1' ? 1 : 2;
    return 2;
}

// Stops the fuzzer on a population size that no population can have.
void requireSensibleSizes(const std::filesystem::path& table) {
    std::ifstream in(table, std::ios::binary);
    std::string field;
    while (std::getline(in, field, '\t')) {
        const std::size_t start = field.find_first_not_of("\n");
        if (start == std::string::npos) continue;
        const char* text = field.c_str() + start;
        char* end = nullptr;
        const double size = std::strtod(text, &end);
        if (end == text) continue; // not a number column
        if (!std::isfinite(size) || size < 0) {
            std::fprintf(stderr, "population size \"%s\" in %s\n", text, table.c_str());
            std::abort();
        }
    }
}

void checkPopulationTables() {
    std::error_code error;
    if (std::filesystem::is_regular_file("popSize.txt", error)) requireSensibleSizes("popSize.txt");
    for (const auto& entry : std::filesystem::directory_iterator("statistics", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 12 && name.compare(name.size() - 12, 12, "_popSize.txt") == 0)
            requireSensibleSizes(entry.path());
    }
}

std::filesystem::path scratch;
DiscardingBuffer discard;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each fuzzing process works in a directory of its own: the runs write
    // their log and statistics into the working directory.
    const char* base = std::getenv("MICROCOSM_FUZZ_SCRATCH");
    scratch = std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
              ("microcosm-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    // The model's console output is of no use here; libFuzzer reports on its own descriptors.
    std::cout.rdbuf(&discard);
    std::cerr.rdbuf(&discard);
    checkPopulationTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Start every input from an empty directory holding only the script.
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) std::filesystem::remove_all(entry.path());
    {
        std::ofstream script("script.txt", std::ios::binary);
        script.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    RandomGenerator::useScriptSeed(0);
    resetStatisticsWarnings();
    {
        WorkBounds bounds;
        OrvProcessor3D processor;
        processor.setRunLimits(bounds.limits());
        processor.parameters.modelType = modelTypeOf(data, size);
        try {
            processor.loadScript("script.txt");
        } catch (const WorkBoundReached&) {
            // The input asked for more work than one input may take.
        }
    }
    std::cerr.rdbuf(&discard);
    checkPopulationTables();
    return 0;
}
