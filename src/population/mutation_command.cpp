/*
 * Carries a mutation instruction from its text to the recorded event. Parsing fills a request
 * while checking the location against the active region, the processor then looks up the cell, and
 * the request is applied to the declared community and to that cell's community. Refusals are
 * printed and stop the chain by returning nothing, whereas a population that is too small still
 * yields text to record.
 */
#include "population/mutation_command.h"

#include <cmath>
#include <iostream>

#include <boost/algorithm/string/case_conv.hpp>

#include "driver/active_region.h"
#include "core/instruction.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/mutation.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"
#include "space/environment.h"

namespace {

// GENE_TYPE of the mutation command; CH genes can mutate too.
int mutationTypeOf(const std::string& text) {
    const std::string type = boost::algorithm::to_upper_copy(text);
    if (type == "N") return 0;
    if (type == "P") return 2;
    if (type == "CH") return 5;
    // "S" and unrecognised text alike end up as type 1.
    return 1;
}

} // namespace

std::optional<MutationRequest> parseMutation(const std::string& value, int dimension, const RegionTest& inRegion) {
    MutationRequest request;
    // Tells a given location from the default cell 0,0,0, which the region test below uses until a
    // location has been read.
    bool located = false;
    for (const Argument& argument : splitArguments(value)) {
        const std::string key = boost::algorithm::to_upper_copy(argument.argKey);
        if (key.empty()) continue; // an empty item, e.g. after a trailing ";"
        if (key == "LOCATION") {
            parseCellCoordinates(argument.argValue, dimension, request.cell);
            located = true;
            continue;
        }
        // Judged again for each item, so after a second LOCATION the following items depend on the
        // new cell. An empty region test counts as inactive, and the items other than locations
        // are then skipped.
        const bool active = inRegion && inRegion(request.cell);
        if (!located && active) {
            std::cerr << "You should declare the cell coordinates in the mutation instruction!" << std::endl;
            return std::nullopt;
        }
        if (!active) continue;
        if (key == "POP" || key == "POPULATION") {
            request.population = readInt(argument.argValue);
        } else if (key == "GENE_TYPE") {
            request.type = mutationTypeOf(argument.argValue);
        } else if (key == "SUB_NUM") {
            request.geneNumber = readInt(argument.argValue);
        } else if (key == "FROM") {
            request.fromValue = readFloat(argument.argValue);
        } else if (key == "TO") {
            request.toValue = readFloat(argument.argValue);
        } else if (key == "COUNT") {
            request.share = readDouble(argument.argValue);
        } else {
            std::cerr << "Warning! Unknown item in the mutation instruction: " << argument.argKey << " (ignored)"
                      << std::endl;
        }
    }
    // Returned even if no item was accepted; the population is then still 0, which applyMutation
    // refuses as an unknown number.
    return request;
}

std::optional<std::string> applyMutation(const MutationRequest& request, Community& registry, Community& cell) {
    const int n = request.population;
    if (n < 1 || n > registry.getPopulationCount()) {
        std::cerr << "No population with such number: " << n << std::endl;
        return std::nullopt;
    }
    // The same kind can sit at a different position in the cell than in the registry, so the
    // registry index must not be used on the cell's list.
    const int position = findCellPopulation(cell, registry, n - 1);
    if (position < 0) {
        std::cerr << "Warning! Population " << n << " is not in cell " << describeCell(request.cell)
                  << " (mutation not done)" << std::endl;
        return std::nullopt;
    }
    // The negated comparison refuses NaN as well as negative shares; infinity needs its own test.
    // Shares above 1 pass, as the share is relative to the organisms already there.
    if (!(request.share >= 0) || std::isinf(request.share)) {
        std::cerr << "Warning! Mutation share (COUNT) " << request.share
                  << " is not a share of a population (mutation not done)" << std::endl;
        return std::nullopt;
    }
    const std::string prefix = "Cell: " + describeCell(request.cell) + "; ";
    PolymorphPopulation& target = *cell.getPopulations()[position];
    if (target.getSize() < kMinPopulationSize)
        return prefix + "Warning! Mutation of zero-sized population occured! Nothing is done\n";

    const int number = countedFromZero(request.geneNumber);
    const auto share = static_cast<float>(request.share);
    // The registry goes first and acts as the check: if its genome lacks the gene, the function
    // leaves before the cell is touched, so the two do not drift apart. The report describes this
    // registry change.
    const std::optional<std::string> report = reportMutation(*registry.getPopulations()[n - 1], request.type, number,
                                                             request.fromValue, request.toValue, share);
    if (!report) return std::nullopt;
    target.getGenome().mutateGene(request.type, number, request.fromValue, request.toValue, share);
    return prefix + *report;
}

void mutationCommand(const std::string& value, OrvProcessor3D& processor) {
    // Holds the processor by reference, which is sufficient because the test is used only during
    // the parse call below.
    const RegionTest inRegion = [&processor](const CellCoordinates& cell) { return inActiveRegion(processor, cell); };
    const std::optional<MutationRequest> request = parseMutation(value, processor.dimension, inRegion);
    if (!request) return;
    Environment* cell = cellAt(processor, request->cell);
    // Needed before the dereference below, since the parser can return a request whose cell was
    // not checked against the lattice.
    if (cell == nullptr) {
        std::cerr << "Warning! No cell " << describeCell(request->cell)
                  << " in the lattice for the mutation instruction (nothing done)" << std::endl;
        return;
    }
    const std::optional<std::string> event = applyMutation(*request, processor.declaredCommunity, cell->getCommunity());
    if (event) processor.recordEvent(*event);
}
