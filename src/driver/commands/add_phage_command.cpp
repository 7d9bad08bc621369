/*
 * Carries out the ADD_PHAGE command in two steps. parseAddPhage turns the command's text into a
 * PhageRelease without touching the model; runAddPhage then finds the cell, adds the phage to its
 * community and records the resulting event. Each step can end the command early, before the
 * community is changed.
 */
#include "driver/commands/add_phage_command.h"

#include <iostream>

#include "core/value_parsers.h"
#include "driver/commands/argument_list.h"
#include "space/environment.h"
#include "space/model_context.h"

namespace {

const ArgumentRules& addPhageRules() {
    static const ArgumentRules rules{
        .command = "ADD_PHAGE",
        .missingLocation = "You should declare the cell coordinates in the ADD_PHAGE instruction!",
    };
    return rules;
}

} // namespace

std::optional<PhageRelease> parseAddPhage(const std::string& value, int dimension) {
    PhageRelease release;
    // readArguments fills the cell, while the callback takes the command's own items. Both
    // spellings of the size are named P_SIZE in messages. An item not given leaves the field as
    // PhageRelease initialises it.
    const bool read = readArguments(value, addPhageRules(), dimension, nullptr, release.cell,
                                    [&release](const ArgumentItem& item) {
                                        if (item.key == "P_SIZE" || item.key == "POP_SIZE")
                                            release.size = requireCommandSize(readDouble(item.value), "P_SIZE");
                                        else if (item.key == "TYPE")
                                            release.type = readInt(item.value);
                                        else if (item.key == "VIRULENCE")
                                            release.virulence = static_cast<float>(requireFinite(readDouble(item.value), "VIRULENCE"));
                                        else
                                            return ItemOutcome::Unknown;
                                        return ItemOutcome::Read;
                                    });
    // A partly filled release is dropped here and never reaches the model.
    if (!read) return std::nullopt;
    return release;
}

void runAddPhage(const std::string& value, const ModelContext& context) {
    const std::optional<PhageRelease> release = parseAddPhage(value, context.dimension);
    if (!release) return;
    Environment* cell = commandCell(context, release->cell, "ADD_PHAGE", "nothing added");
    if (cell == nullptr) return;
    const std::optional<std::string> event = addPhage(*release, context.registry, cell->getCommunity());
    // addPhage may return no event, and then nothing is recorded.
    if (event) context.events.recordEvent(*event);
}
