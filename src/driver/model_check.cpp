#include "driver/model_check.h"

#include "core/instruction.h"
#include "driver/orv_processor.h"
#include "population/allele_combinations.h"
#include "population/polymorph_population.h"

#include <boost/algorithm/string/predicate.hpp>

#include <fstream>
#include <iomanip>
#include <unistd.h>

namespace {

// Resident memory of this process in MiB, from /proc; 0 when unknown.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

void printModelCheck(const OrvProcessor3D& processor, std::ostream& out) {
    const ScriptDeclarations& declared = processor.declarations;
    const uint64_t cells = static_cast<uint64_t>(declared.sizeX) * static_cast<uint64_t>(declared.sizeY) *
                           static_cast<uint64_t>(declared.sizeZ);
    out << "Lattice: " << declared.sizeX << " x " << declared.sizeY << " x " << declared.sizeZ << " = " << cells
        << " cells (" << declared.dimension << "D)\n";
    const SubstratesSet& substrates = declared.substrateSet;
    out << "Substrates: " << substrates.nsCount << " nonspecific (" << joined(substrates.nsNames) << "), "
        << substrates.ssCount << " specific (" << joined(substrates.ssNames) << ")\n";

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
    out << "Output per iteration: about " << files << " files appended to, " << values * 12 << " bytes\n";
    out.unsetf(std::ios::floatfield);
}
