#pragma once

#include <functional>
#include <string>

#include "core/cell_coordinates.h"
#include "space/model_context.h"

// The reader of the "KEY:value; KEY:value" lists that commands take. Items are
// separated by ";", the key and the value of an item by its first ":" (an
// item without ":" is its own key and value); both are trimmed. The commands
// differ in a few details, which their rules state.
struct ArgumentRules {
    // How an item met before any location is taken.
    enum class Unlocated {
        // Reading stops; the command ends with `missingLocation` unless a
        // location was read.
        EndCommand,
        // The command ends with `missingLocation` when the default cell
        // (1,1,1) lies in the active region; otherwise the item is skipped,
        // and a list without any location goes on from that cell. Items that
        // follow a location outside the active region are skipped too.
        EndCommandInRegion,
        // The location is optional and must be the first item; the cell
        // stays (1,1,1) without one.
        Optional,
    };

    // Name of the command in its warnings.
    const char* command = "";
    // Unknown items are warned about ("Warning! Unknown item in the <command>
    // instruction: KEY (ignored)"); otherwise they are ignored without a word.
    bool warnUnknown = true;
    // The key that gives the cell, as "(i,j,k)".
    const char* locationKey = "LOCATION";
    // Keys are upper-cased before they are compared; otherwise they must be
    // written exactly.
    bool anyCase = true;
    Unlocated unlocated = Unlocated::EndCommand;
    // Printed (with a line end) when the command ends for want of a location.
    std::string missingLocation = {};
    // A later location item moves the cell again; otherwise only the first
    // one counts and later ones are ordinary items.
    bool relocate = true;
    // Empty items (a stray ";") are handed on rather than skipped.
    bool keepEmptyItems = false;
    // The list must have exactly this many items (0: any number). Another
    // count prints "You must specify location in command <command>!",
    // and ends the command when there are fewer.
    std::size_t exactItems = 0;
};

// One item as the command's reader sees it.
struct ArgumentItem {
    std::string key;  // as compared: upper-cased or as written, by the rules
    std::string name; // the key as written
    std::string value;
    std::string text; // the whole item, untrimmed
    std::size_t position = 0;
};

// What the command made of an item.
enum class ItemOutcome {
    Read,
    Unknown, // warned about when the rules say so
    Refused, // the command ends; the reader of the item has said why
};

using ItemReader = std::function<ItemOutcome(const ArgumentItem& item)>;
using RegionTest = std::function<bool(const CellCoordinates&)>;

// Reads `value` by the rules, setting `cell` from the location (0-based, in
// a lattice of `dimension` dimensions) and handing every other item to
// `read`. False when the command ends. Coordinates or numbers that cannot be
// read stop the run (ScriptStop) from where they are read.
bool readArguments(const std::string& value, const ArgumentRules& rules, int dimension, const RegionTest& inRegion,
                   CellCoordinates& cell, const ItemReader& read);

// The lattice's cell a command acts in; null, with the warning "No cell (i,j,k)
// in the lattice for the COMMAND instruction (OUTCOME)", when there is none.
Environment* commandCell(const ModelContext& context, const CellCoordinates& cell, const std::string& command,
                         const char* outcome = "nothing done");
