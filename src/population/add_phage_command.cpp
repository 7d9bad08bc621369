/*
 * Carries out the command that releases free phages into one cell. The text is parsed into a
 * PhageRelease, the cell is looked up through a callback, the phages are added to the registry and
 * to the cell's community, and the resulting event text goes to a second callback. Parsing, lookup
 * and adding can each end the command with a message on the error stream, and the later stages
 * then do not run. addPhageCommand() only binds the two callbacks to the processor, so
 * runAddPhage() itself needs no processor.
 */
#include "population/add_phage_command.h"

#include <iostream>
#include <sstream>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>

#include "core/instruction.h"
#include "driver/orv_processor.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "population/community.h"
#include "population/genetic_spectrum.h"
#include "population/population_genome.h"
#include "space/environment.h"

namespace {

constexpr int kPhageGeneType = 4;

} // namespace

std::optional<PhageRelease> parseAddPhage(const std::string& value, int dimension) {
    PhageRelease release;
    bool located = false;
    for (const Argument& argument : splitArguments(value)) {
        const std::string key = boost::algorithm::to_upper_copy(argument.argKey);
        if (key.empty()) continue; // an empty item, e.g. after a trailing ";"
        if (key == "LOCATION") {
            parseCellCoordinates(argument.argValue, dimension, release.cell);
            located = true;
            continue;
        }
        // The first other item met before LOCATION ends the reading, so "TYPE:2; LOCATION:(1,1,1)"
        // is reported as lacking coordinates although they follow.
        if (!located) break;
        if (key == "P_SIZE" || key == "POP_SIZE") {
            release.size = readDouble(argument.argValue);
        } else if (key == "TYPE") {
            release.type = readInt(argument.argValue);
        } else if (key == "VIRULENCE") {
            release.virulence = static_cast<float>(readDouble(argument.argValue));
        } else {
            std::cerr << "Warning! Unknown item in the ADD_PHAGE instruction: " << argument.argKey << " (ignored)"
                      << std::endl;
        }
    }
    if (!located) {
        std::cerr << "You should declare the cell coordinates in the ADD_PHAGE instruction!" << std::endl;
        return std::nullopt;
    }
    return release;
}

std::optional<std::string> addPhage(const PhageRelease& release, Community& registry, Community& cell) {
    if (release.type < 1 || release.type > PopulationGenome::MAX_GENE_NUMBER + 1) {
        std::cerr << "Warning! Phage type " << release.type << " in the ADD_PHAGE instruction: types run from 1 to "
                  << PopulationGenome::MAX_GENE_NUMBER + 1 << " (nothing added)" << std::endl;
        return std::nullopt;
    }
    std::ostringstream text;
    text << "Cell: " << describeCell(release.cell) << "; " << "Virus " << release.type;
    // Types count from 1 and gene numbers from 0, so type 3 becomes gene 2. The gene's label is
    // taken here, before the size is added to the text, and ends with "Virus 3".
    const std::vector<GeneticSpectrumVector> genes{
        GeneticSpectrumVector(release.type - 1, release.virulence, kPhageGeneType, text.str())};
    if (release.size >= kMinPopulationSize) {
        registry.addPhagePopulation(genes, release.size);
        cell.addPhagePopulation(genes, release.size);
    }
    text << " of size " << release.size << " added\n";
    return text.str();
}

void runAddPhage(const std::string& value, int dimension, Community& registry, const CellFinder& findCell,
                 const EventRecorder& recordEvent) {
    const std::optional<PhageRelease> release = parseAddPhage(value, dimension);
    if (!release) return;
    // An empty finder counts as no cell. The lookup comes before addPhage() because that changes
    // the registry first; a command for a missing cell thus leaves the registry untouched.
    Environment* cell = findCell ? findCell(release->cell) : nullptr;
    if (cell == nullptr) {
        std::cerr << "Warning! No cell " << describeCell(release->cell)
                  << " in the lattice for the ADD_PHAGE instruction (nothing added)" << std::endl;
        return;
    }
    const std::optional<std::string> event = addPhage(*release, registry, cell->getCommunity());
    // Without a recorder the phages are still added and the event text is dropped.
    if (event && recordEvent) recordEvent(*event);
}

void addPhageCommand(const std::string& value, OrvProcessor3D& processor) {
    // The lattice and the history join the processor later: until then no
    // cell can be found, and events are echoed as the history would echo them.
    const CellFinder findCell = [&processor](const CellCoordinates& cell) -> Environment* {
        return processor.lattice ? processor.lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
    };
    const EventRecorder record = [&processor](const std::string& text) { processor.recordEvent(text); };
    runAddPhage(value, processor.dimension, processor.declaredCommunity, findCell, record);
}
