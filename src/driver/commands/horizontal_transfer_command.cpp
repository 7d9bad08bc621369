/*
 * Reads a horizontal transfer request and applies it to the registry and, where there is one, to
 * the community of the chosen cell. If the transfer makes a new registry entry, that entry is then
 * copied into the other cells of the active region, so the order is parse, apply, spread, record.
 * The event is recorded last, whether or not a new entry was made.
 */
#include "driver/commands/horizontal_transfer_command.h"

#include <iostream>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/value_parsers.h"
#include "driver/commands/argument_list.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/model_context.h"

namespace {

// "WORD:index": a word beginning with GREATEST counts from the largest value.
// Without ":" the text is the word and the index stays 1.
AlleleChoice parseAlleleChoice(const std::string& text) {
    // The value arrives without its ALLELE key, so "GREATEST:2" gives index 2 and fromTop 1. The
    // word is compared by its beginning and in any case; any other word, or an empty one, gives
    // -1.
    AlleleChoice choice;
    const std::size_t colon = text.rfind(':');
    const std::string word = boost::algorithm::trim_copy(colon == std::string::npos ? text : text.substr(0, colon));
    choice.fromTop = boost::algorithm::istarts_with(word, "GREATEST") ? 1 : -1;
    if (colon != std::string::npos) choice.index = readInt(text.substr(colon + 1));
    return choice;
}

const ArgumentRules& transferRules() {
    static const ArgumentRules rules{
        .command = "HGT",
        .missingLocation = "You should declare the cell coordinates in the HGT instruction!",
    };
    return rules;
}

} // namespace

std::optional<TransferRequest> parseTransfer(const std::string& value, int dimension) {
    TransferRequest request;
    // Applies to the SUB_NUM items that follow, until a GENE_TYPE changes it. Several SUB_NUM
    // items under one group add to the same list.
    int group = 1;
    const bool read = readArguments(value, transferRules(), dimension, nullptr, request.cell,
                                    [&](const ArgumentItem& item) {
                                        if (item.key == "ACCEPTOR")
                                            request.acceptor = readInt(item.value);
                                        else if (item.key == "DONOR")
                                            request.donor = readInt(item.value);
                                        else if (item.key == "GENE_TYPE")
                                            group = metabolicGroupOf(item.value);
                                        else if (item.key == "SUB_NUM")
                                            appendGeneNumbers(item.value, request.genes[group]);
                                        else if (item.key == "P_SIZE" || item.key == "POP_SIZE")
                                            request.size = requireCommandSize(readDouble(item.value), "P_SIZE");
                                        else if (item.key == "ALLELE")
                                            request.allele = parseAlleleChoice(item.value);
                                        else
                                            return ItemOutcome::Unknown;
                                        return ItemOutcome::Read;
                                    });
    // Whatever was filled in before a refusal is dropped, so a caller never gets a half-read
    // request.
    if (!read) return std::nullopt;
    return request;
}

void runTransfer(const std::string& value, const ModelContext& context) {
    const std::optional<TransferRequest> request = parseTransfer(value, context.dimension);
    if (!request) return;
    // Outside the active region the transfer acts on the registry alone.
    Environment* transferCell = context.inRegion(request->cell) ? context.cellAt(request->cell) : nullptr;
    // The cell may be null here, either because it lies outside the active region or because the
    // lattice gives none. That is a normal case for this command, so no warning is printed and a
    // null community is passed on.
    Community& registry = context.registry;
    const std::optional<TransferOutcome> outcome =
        applyTransfer(*request, registry, transferCell ? &transferCell->getCommunity() : nullptr, context.counts);
    // Without an outcome there is nothing to spread and no event.
    if (!outcome) return;
    if (outcome->made) {
        // The new entry is taken to be the last in the registry, so nothing may be added there
        // between applyTransfer and this line.
        const PolymorphPopulation& entry = *registry.getPopulations().back();
        // The cell of the transfer is left out because applyTransfer has already been given its
        // community. When that cell is null, the comparison holds for each cell and all of them
        // get the copy, with 0 organisms.
        context.forEachRegionCell([&](const CellCoordinates&, Environment& cell) {
            if (&cell != transferCell) cell.getCommunity().addCopy(0, entry, &cell);
        });
    }
    context.events.recordEvent(outcome->event);
}
