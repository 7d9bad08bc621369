/*
 * Reads a gene loss request from the command text and applies it to one cell's community together
 * with the registry. Parsing only fills a request and does not touch the model; the run function
 * then finds the cell, hands both to applyGeneLoss and records the event that may come back. A
 * failure at one step ends the command before the next.
 */
#include "driver/commands/gene_loss_command.h"

#include <iostream>

#include "core/value_parsers.h"
#include "driver/commands/argument_list.h"
#include "population/gene_lists.h"
#include "space/environment.h"
#include "space/model_context.h"

namespace {

// Built once and shared by all calls, since nothing in these rules depends on the call.
const ArgumentRules& geneLossRules() {
    // The transfer command's wording for a missing location, shared by both commands.
    static const ArgumentRules rules{
        .command = "GENE_LOSS",
        .missingLocation = "You should declare the cell coordinates in the HGT instruction!",
    };
    return rules;
}

} // namespace

std::optional<GeneLossRequest> parseGeneLoss(const std::string& value, int dimension) {
    GeneLossRequest request;
    // Carried from item to item, so the order in the script matters. In "SUB_NUM:3; GENE_TYPE:N;
    // SUB_NUM:4" the 3 joins group 1, while the 4 joins the group that metabolicGroupOf gives for
    // N. Numbers already read stay where they are when the group changes.
    int group = 1;
    const bool read = readArguments(value, geneLossRules(), dimension, nullptr, request.cell,
                                    [&](const ArgumentItem& item) {
                                        if (item.key == "POP" || item.key == "POPULATION")
                                            request.population = readInt(item.value);
                                        else if (item.key == "GENE_TYPE")
                                            group = metabolicGroupOf(item.value);
                                        else if (item.key == "SUB_NUM")
                                            appendGeneNumbers(item.value, request.genes[group]);
                                        else if (item.key == "COUNT")
                                            request.share = requireFinite(readDouble(item.value), "COUNT");
                                        else
                                            return ItemOutcome::Unknown;
                                        return ItemOutcome::Read;
                                    });
    if (!read) return std::nullopt;
    return request;
}

void runGeneLoss(const std::string& value, const ModelContext& context) {
    const std::optional<GeneLossRequest> request = parseGeneLoss(value, context.dimension);
    if (!request) return;
    // A missing cell is reported by commandCell itself, so the return below needs no message.
    Environment* cell = commandCell(context, request->cell, "GENE_LOSS");
    if (cell == nullptr) return;
    const std::optional<std::string> event =
        applyGeneLoss(*request, context.registry, cell->getCommunity(), context.counts);
    // An empty result means there is no event to record.
    if (event) context.events.recordEvent(*event);
}
