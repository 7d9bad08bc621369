/*
 * Carries out the GENE_LOSS command from its text to the recorded event. The text is parsed into a
 * request, the lattice cell is looked up, and the loss is applied to that cell's community and to
 * the registry of declared populations. Each stage can end the command with a message on the error
 * stream, and then no event is recorded. Refusals come before the first change, so a refused
 * command leaves the populations as they were.
 */
#include "population/gene_loss_command.h"

#include <cmath>
#include <iostream>

#include <boost/algorithm/string/case_conv.hpp>

#include "driver/active_region.h"
#include "core/instruction.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"
#include "space/environment.h"

// Items are read from left to right and `group` carries over between them. "GENE_TYPE:N;
// SUB_NUM:1,4; GENE_TYPE:P; SUB_NUM:2" after a LOCATION gives genes[0] = {0, 3} and genes[2] =
// {1}.
std::optional<GeneLossRequest> parseGeneLoss(const std::string& value, int dimension) {
    GeneLossRequest request;
    bool located = false;
    int group = 1;
    for (const Argument& argument : splitArguments(value)) {
        const std::string key = boost::algorithm::to_upper_copy(argument.argKey);
        if (key.empty()) continue; // an empty item, e.g. after a trailing ";"
        if (key == "LOCATION") {
            parseCellCoordinates(argument.argValue, dimension, request.cell);
            located = true;
            continue;
        }
        // Any other named item ahead of LOCATION ends the reading, and the check after the loop
        // then rejects the command.
        if (!located) break;
        if (key == "POP" || key == "POPULATION") {
            request.population = readInt(argument.argValue);
        } else if (key == "GENE_TYPE") {
            group = metabolicGroupOf(argument.argValue);
        } else if (key == "SUB_NUM") {
            appendGeneNumbers(argument.argValue, request.genes[group]);
        } else if (key == "COUNT") {
            request.share = readDouble(argument.argValue);
        } else {
            std::cerr << "Warning! Unknown item in the GENE_LOSS instruction: " << argument.argKey << " (ignored)"
                      << std::endl;
        }
    }
    if (!located) {
        // The transfer command's wording, shared by both commands.
        std::cerr << "You should declare the cell coordinates in the HGT instruction!" << std::endl;
        return std::nullopt;
    }
    return request;
}

std::optional<std::string> applyGeneLoss(const GeneLossRequest& request, Community& registry, Community& cell,
                                         const SubstrateCounts& counts) {
    // Without a population number the cell's first population is used.
    int position = 0;
    if (request.population) {
        const int n = *request.population;
        if (n < 1 || n > registry.getPopulationCount()) {
            std::cerr << "No population with such number: " << n << std::endl;
            return std::nullopt;
        }
        // The number refers to the registry, while the cell has its own order, so the registry
        // index must be translated into a position in the cell.
        position = findCellPopulation(cell, registry, n - 1);
    }
    // This also refuses a cell without populations, where the default position 0 is already out of
    // range.
    if (position < 0 || position >= cell.getPopulationCount()) {
        std::cerr << "Warning! GENE_LOSS: no such population in cell " << describeCell(request.cell)
                  << " (nothing done)" << std::endl;
        return std::nullopt;
    }
    double share = request.share;
    // The negated comparison catches NaN as well as negative shares, since every comparison with
    // NaN is false.
    if (!(share >= 0) || std::isinf(share)) {
        std::cerr << "Warning! GENE_LOSS: share (COUNT) " << share << " is not a share of a population (nothing done)"
                  << std::endl;
        return std::nullopt;
    }
    if (share > 1) {
        std::cerr << "Warning! GENE_LOSS: share (COUNT) " << share
                  << " is greater than 1! The whole population was used" << std::endl;
        share = 1;
    }

    // A raw pointer: a new population may be appended below.
    PolymorphPopulation* source = cell.getPopulations()[position];
    PopulationGenome::GeneNumberLists genes = request.genes;
    // Only the N, S and P lists take part in the loss, so the other two are emptied before the
    // deletion.
    genes[3].clear();
    genes[4].clear();
    PopulationGenome reduced = source->getGenome().monomorphicCopy();
    reduced.deleteGenes(genes);
    // A share of 0.25 of 4,000 organisms moves 1,000.
    const double size = source->getSize() * share;
    bool made = false;
    if (size >= kMinPopulationSize) {
        // A result other than 1 selects the "appended as a subpopulation" wording below.
        made = registry.addNewTemplate(counts.nonspecific, counts.specific, reduced, size, *source) == 1;
        cell.addNewPopulation(reduced, size, *source);
    }
    source->setSize(source->getSize() - size);

    std::string event = "Cell: " + describeCell(request.cell) + "; ";
    if (made)
        event += "Population with deleted genes " + describeGeneCounts(genes) + " was added.";
    else
        event += "Population was not added (appended as a subpopulation)";
    return event;
}

void geneLossCommand(const std::string& value, OrvProcessor3D& processor) {
    const std::optional<GeneLossRequest> request = parseGeneLoss(value, processor.dimension);
    if (!request) return;
    Environment* cell = cellAt(processor, request->cell);
    if (cell == nullptr) {
        std::cerr << "Warning! No cell " << describeCell(request->cell)
                  << " in the lattice for the GENE_LOSS instruction (nothing done)" << std::endl;
        return;
    }
    const SubstrateCounts counts{static_cast<int>(processor.nsCount), static_cast<int>(processor.ssCount)};
    // The declared community serves as the registry, so population numbers in the command count
    // its entries.
    const std::optional<std::string> event =
        applyGeneLoss(*request, processor.declaredCommunity, cell->getCommunity(), counts);
    if (event) processor.recordEvent(*event);
}
