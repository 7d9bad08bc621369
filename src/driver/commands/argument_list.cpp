/*
 * Turns a command's argument text into a cell and a series of calls to the command's own reader,
 * under rules that the command supplies. The text is cut at ";", and each piece becomes an item
 * that moves the cell, goes to the reader or is skipped. Items are taken strictly in the order
 * written, so a reader may let one item affect the meaning of the next. Looking the cell up in the
 * lattice is a separate step, taken after the list has been read.
 */
#include "driver/commands/argument_list.h"

#include <iostream>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/value_parsers.h"

namespace {

ArgumentItem itemOf(const std::string& text, std::size_t position, bool anyCase) {
    ArgumentItem item;
    item.text = text;
    item.position = position;
    // Only the first colon cuts: "ALLELE:GREATEST:2" gives the name ALLELE and the value
    // "GREATEST:2".
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        item.name = boost::algorithm::trim_copy(text);
        item.value = item.name;
    } else {
        item.name = boost::algorithm::trim_copy(text.substr(0, colon));
        item.value = boost::algorithm::trim_copy(text.substr(colon + 1));
    }
    item.key = anyCase ? boost::algorithm::to_upper_copy(item.name) : item.name;
    return item;
}

void reportMissingLocation(const ArgumentRules& rules) { std::cerr << rules.missingLocation << std::endl; }

} // namespace

bool readArguments(const std::string& value, const ArgumentRules& rules, int dimension, const RegionTest& inRegion,
                   CellCoordinates& cell, const ItemReader& read) {
    std::vector<std::string> texts;
    boost::algorithm::split(texts, value, boost::algorithm::is_any_of(";"));
    // An empty text still splits into one empty piece, so the count is at least 1. Too many items
    // print the message, but reading goes on.
    if (rules.exactItems != 0 && texts.size() != rules.exactItems) {
        std::cerr << "You must specify location in command " << rules.command << "!" << std::endl;
        if (texts.size() < rules.exactItems) return false;
    }
    using Unlocated = ArgumentRules::Unlocated;
    bool located = false;
    for (std::size_t position = 0; position < texts.size(); ++position) {
        const ArgumentItem item = itemOf(texts[position], position, rules.anyCase);
        if (item.key.empty() && !rules.keepEmptyItems) continue;
        // A location key that is not allowed here falls through and is handed on like any other
        // item.
        const bool locationAllowed =
            (rules.unlocated != Unlocated::Optional || position == 0) && (rules.relocate || !located);
        if (locationAllowed && item.key == rules.locationKey) {
            parseCellCoordinates(item.value, dimension, cell);
            located = true;
            continue;
        }
        // Leaving the loop instead of returning lets the check after it print the message. That
        // check also catches a list that held no items at all.
        if (rules.unlocated == Unlocated::EndCommand && !located) break;
        if (rules.unlocated == Unlocated::EndCommandInRegion) {
            // Tested again for each item, because a location may have moved the cell since the
            // last one. Before any location, this is the cell the caller passed in. A null test
            // counts as inactive.
            const bool active = inRegion && inRegion(cell);
            if (!located && active) {
                reportMissingLocation(rules);
                return false;
            }
            if (!active) continue;
        }
        switch (read(item)) {
        case ItemOutcome::Read: break;
        case ItemOutcome::Refused: return false;
        case ItemOutcome::Unknown:
            if (rules.warnUnknown)
                std::cerr << "Warning! Unknown item in the " << rules.command << " instruction: " << item.name
                          << " (ignored)" << std::endl;
            break;
        }
    }
    if (!located && rules.unlocated == Unlocated::EndCommand) {
        reportMissingLocation(rules);
        return false;
    }
    return true;
}

Environment* commandCell(const ModelContext& context, const CellCoordinates& cell, const std::string& command,
                         const char* outcome) {
    Environment* found = context.cellAt(cell);
    if (found == nullptr)
        std::cerr << "Warning! No cell " << describeCell(cell) << " in the lattice for the " << command
                  << " instruction (" << outcome << ")" << std::endl;
    return found;
}
