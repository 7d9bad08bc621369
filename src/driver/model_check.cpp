#include "driver/model_check.h"

#include "core/instruction.h"
#include "driver/orv_processor.h"
#include "population/allele_combinations.h"
#include "population/polymorph_population.h"

#include <cmath>
#include <sstream>

#include <boost/algorithm/string/predicate.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <string>

namespace {

// Resident memory of this process in MiB, from /proc; 0 when unknown.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double pageBytes() { return static_cast<double>(::sysconf(_SC_PAGESIZE)); }

// A number read from the first word of a file; none when the file is
// missing or says "max".
std::optional<double> numberInFile(const char* path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word == "max") return std::nullopt;
    try {
        return std::stod(word);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What the machine has available, from /proc/meminfo ("MemAvailable: n kB").
std::optional<double> machineAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    double kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024.0;
    return std::nullopt;
}

// What the control group leaves (version 2, else version 1).
std::optional<double> groupAvailable() {
    std::optional<double> limit = numberInFile("/sys/fs/cgroup/memory.max");
    std::optional<double> used = numberInFile("/sys/fs/cgroup/memory.current");
    if (!limit) {
        limit = numberInFile("/sys/fs/cgroup/memory/memory.limit_in_bytes");
        used = numberInFile("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    }
    // Version 1 writes a huge number for "no limit".
    if (!limit || *limit >= 1e18) return std::nullopt;
    return std::max(0.0, *limit - used.value_or(0.0));
}

// What the address-space limit leaves.
std::optional<double> addressSpaceAvailable() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    statm >> pages;
    return std::max(0.0, static_cast<double>(limit.rlim_cur) - pages * pageBytes());
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

double estimatedModelBytes(const OrvProcessor3D& processor) {
    const ScriptDeclarations& declared = processor.declarations;
    const double cells = double(std::max(declared.sizeX, 1)) * double(std::max(declared.sizeY, 1)) *
                         double(std::max(declared.sizeZ, 1));
    const double substrates = double(declared.nsCount + declared.ssCount);
    const auto& populations = processor.declaredCommunity.getPopulations();
    // Measured on built lattices: a cell takes about 1.6 KiB, and each
    // population in it about 1.5 KiB, plus 64 bytes for every genotype the
    // monomorph model keeps.
    double perCell = 1.6 * 1024 + 16 * substrates;
    for (const PolymorphPopulation* population : populations) {
        perCell += 1.5 * 1024;
        if (processor.parameters.genotypeModel()) perCell += 64 * alleleCombinations(population->getGenome(), 1);
    }
    // The history keeps every step since the last swap: at most one swap
    // period, whose length depends on the number of cells.
    const double swapPeriod = std::clamp(std::floor(10000.0 / cells), 100.0, 1000.0);
    const double history = swapPeriod * 8 * (double(populations.size()) + substrates);
    return cells * (perCell + history) + 16.0 * 1024 * 1024;
}

std::optional<double> availableMemoryBytes() {
    std::optional<double> least;
    for (const std::optional<double> bound : {groupAvailable(), addressSpaceAvailable(), machineAvailable()})
        if (bound && (!least || *bound < *least)) least = bound;
    return least;
}

namespace {

std::string mib(double bytes) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << bytes / (1024.0 * 1024.0) << " MiB";
    return text.str();
}

} // namespace

std::string memoryShortage(const OrvProcessor3D& processor) {
    const double needed = estimatedModelBytes(processor);
    const std::optional<double> available = availableMemoryBytes();
    if (!available || needed <= *available) return {};
    return "the model needs about " + mib(needed) + " of memory, but only " + mib(*available) + " are available";
}

void printModelCheck(const OrvProcessor3D& processor, std::ostream& out) {
    const ScriptDeclarations& declared = processor.declarations;
    const uint64_t cells = static_cast<uint64_t>(declared.sizeX) * static_cast<uint64_t>(declared.sizeY) *
                           static_cast<uint64_t>(declared.sizeZ);
    out << "Lattice: " << declared.sizeX << " x " << declared.sizeY << " x " << declared.sizeZ << " = " << cells
        << " cells (" << declared.dimension << "D)\n";
    const SubstratesSet& substrates = declared.substrateSet;
    out << "Substrates: " << substrates.nsCount << " nonspecific (" << joined(substrates.nsNames()) << "), "
        << substrates.ssCount << " specific (" << joined(substrates.ssNames()) << ")\n";

    const auto& populations = processor.declaredCommunity.getPopulations();
    const bool genotypes = processor.parameters.genotypeModel();
    out << "Populations and phages: " << populations.size() << "\n";
    for (std::size_t i = 0; i < populations.size(); ++i) {
        const std::string name = i < declared.populationNames.size() ? declared.populationNames[i] : "";
        out << "  " << i + 1 << " " << name << ": "
            << alleleCombinations(populations[i]->getGenome(), processor.parameters.modelType)
            << (genotypes ? " genotypes" : " allele combinations") << "\n";
    }

    out << "Commands:\n";
    uint64_t iterations = 0;
    std::size_t index = 0;
    while (index < processor.lines.size() && !isEndDeclareLine(processor.lines[index])) ++index;
    for (++index; index < processor.lines.size(); ++index) {
        const Instruction instruction = splitInstruction(processor.lines[index]);
        if (instruction.key.empty() || isComment(instruction.key)) continue;
        out << "  line " << index << ": " << processor.lines[index] << "\n";
        const std::string& key = instruction.key;
        if ((key == "ITERATE" || key == "S_ITERATE" || key == "STOCHASTIC") && instruction.value) {
            try {
                iterations += std::stoull(*instruction.value);
            } catch (const std::exception&) {
                // A count that is not a number stops the run when it is reached.
            }
        }
    }
    out << "Iterations: " << iterations << "\n";

    // Every iteration appends one line per cell to the cell's population-size
    // and substrate files, and one to the lattice-wide files and biographies;
    // a value takes about a dozen characters.
    const uint64_t files = 2 * cells + 2 + populations.size();
    const uint64_t values = cells * (populations.size() + static_cast<uint64_t>(substrates.nsCount + substrates.ssCount)) +
                            populations.size() * 4 + static_cast<uint64_t>(substrates.nsCount + substrates.ssCount);
    out << "Memory of the built model: " << std::fixed << std::setprecision(1) << residentMiB() << " MiB resident\n";
    const std::optional<double> available = availableMemoryBytes();
    out << "Memory estimate of the running model: " << mib(estimatedModelBytes(processor));
    if (available) out << " (" << mib(*available) << " available)";
    out << "\n";
    out << "Output per iteration: about " << files << " files appended to, " << values * 12 << " bytes\n";
    out.unsetf(std::ios::floatfield);
}
