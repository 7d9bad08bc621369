/*
 * Reads a mutation request and applies it to the registry and to the community of one cell. Unlike
 * a plain argument list, this one is read with a test of the active region, which decides whether
 * items count at all. The run function supplies that test, finds the cell, and records an event if
 * the mutation returns one.
 */
#include "driver/commands/mutation_command.h"

#include <iostream>

#include <boost/algorithm/string/case_conv.hpp>

#include "core/value_parsers.h"
#include "space/environment.h"
#include "space/model_context.h"

namespace {

// GENE_TYPE of the mutation command; CH genes can mutate too.
int mutationTypeOf(const std::string& text) {
    // Only the case is evened out. Text that matches none of the three names, a misspelt one
    // included, counts as type 1.
    const std::string type = boost::algorithm::to_upper_copy(text);
    if (type == "N") return 0;
    if (type == "P") return 2;
    if (type == "CH") return 5;
    return 1;
}

// Under this way of handling unlocated items, a list can be read successfully with no location in
// it, when the first cell is not active.
const ArgumentRules& mutationRules() {
    static const ArgumentRules rules{
        .command = "mutation",
        .unlocated = ArgumentRules::Unlocated::EndCommandInRegion,
        .missingLocation = "You should declare the cell coordinates in the mutation instruction!",
    };
    return rules;
}

} // namespace

std::optional<MutationRequest> parseMutation(const std::string& value, int dimension, const RegionTest& inRegion) {
    MutationRequest request;
    // The reader writes straight into the request, and the location goes into the request's cell.
    // The region test therefore sees the cell as it stands at each item.
    const bool read = readArguments(value, mutationRules(), dimension, inRegion, request.cell,
                                    [&request](const ArgumentItem& item) {
                                        // An item given twice overwrites the first, so a request
                                        // holds a single gene number. For COUNT, 1e39 is finite as
                                        // a double but becomes infinite as a float, so the
                                        // conversion has to come before the check.
                                        if (item.key == "POP" || item.key == "POPULATION")
                                            request.population = readInt(item.value);
                                        else if (item.key == "GENE_TYPE")
                                            request.type = mutationTypeOf(item.value);
                                        else if (item.key == "SUB_NUM")
                                            request.geneNumber = readInt(item.value);
                                        else if (item.key == "FROM")
                                            request.fromValue = static_cast<float>(requireFinite(readFloat(item.value), "FROM"));
                                        else if (item.key == "TO")
                                            request.toValue = static_cast<float>(requireFinite(readFloat(item.value), "TO"));
                                        else if (item.key == "COUNT")
                                            // The share is applied as a 32-bit number: it must be finite as one.
                                            request.share = requireFinite(static_cast<float>(readDouble(item.value)), "COUNT");
                                        else
                                            return ItemOutcome::Unknown;
                                        return ItemOutcome::Read;
                                    });
    if (!read) return std::nullopt;
    return request;
}

void runMutation(const std::string& value, const ModelContext& context) {
    // Holds a reference to the context, which is fine because the test is used only during the
    // parse below.
    const RegionTest inRegion = [&context](const CellCoordinates& cell) { return context.inRegion(cell); };
    const std::optional<MutationRequest> request = parseMutation(value, context.dimension, inRegion);
    // A request can come back with its default values when its location lies outside the active
    // region, since the items after it were skipped. The lookup below still takes place for it.
    if (!request) return;
    Environment* cell = commandCell(context, request->cell, "mutation");
    if (cell == nullptr) return;
    const std::optional<std::string> event = applyMutation(*request, context.registry, cell->getCommunity());
    // No event comes back when applyMutation has nothing to report, and then nothing is recorded.
    if (event) context.events.recordEvent(*event);
}
