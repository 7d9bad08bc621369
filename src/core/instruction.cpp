/*
 * Cuts script text into parts: a line becomes a key with an optional value, and a value becomes a
 * list of arguments. Only requireValue refuses its input, by raising ScriptStop; the other
 * functions accept any text.
 */
#include "core/instruction.h"

#include "core/script_stop.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

Instruction splitInstruction(const std::string& line) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, line, boost::algorithm::is_any_of("="));
    Instruction instruction;
    instruction.key = boost::algorithm::trim_copy(boost::algorithm::to_upper_copy(pieces[0]));
    // "size = 10 = x" gives the key "SIZE" and the value " 10 ", blanks kept. "size=" gives an
    // empty value, not an absent one, so requireValue lets it through.
    if (pieces.size() > 1) instruction.value = pieces[1];
    return instruction;
}

bool isComment(const std::string& text) { return !text.empty() && text.front() == '/'; }

std::vector<Argument> splitArguments(const std::string& value) {
    std::vector<std::string> items;
    // An empty value still gives one argument, with empty key and value; so does the gap after a
    // trailing ";".
    boost::algorithm::split(items, value, boost::algorithm::is_any_of(";"));
    std::vector<Argument> arguments;
    arguments.reserve(items.size());
    for (const std::string& item : items) {
        // Only the first ":" separates: "a: b:c" gives "a" and "b:c".
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) {
            std::string whole = boost::algorithm::trim_copy(item);
            arguments.push_back({whole, whole});
        } else {
            arguments.push_back({boost::algorithm::trim_copy(item.substr(0, colon)),
                                 boost::algorithm::trim_copy(item.substr(colon + 1))});
        }
    }
    return arguments;
}

// The result refers into `instruction`, so it must not outlive it.
const std::string& requireValue(const Instruction& instruction) {
    if (!instruction.value) throw ScriptStop(instruction.key + " needs a value (\"" + instruction.key + " = ...\")");
    return *instruction.value;
}

bool isDeclareLine(const std::string& line) {
    return boost::algorithm::iequals(boost::algorithm::trim_right_copy(line), "declare");
}

bool isEndDeclareLine(const std::string& line) {
    return boost::algorithm::iequals(boost::algorithm::trim_right_copy(line), "end declare");
}
