/*
 * Applies command-line overrides to a script's lines before they are parsed. Each override is
 * split into an optional block name, a key and a value; the declaration section is then scanned
 * into a layout of top-level lines and blocks, and one line is replaced or inserted at a position
 * taken from that layout. An insertion moves every line below it, so a layout serves one override
 * only and the record of written lines is renumbered to match. The first override that fails
 * undoes all earlier ones.
 */
#include "driver/overrides.h"

#include "core/instruction.h"
#include "driver/declaration_keys.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <set>

namespace {

using boost::algorithm::iequals;
using boost::algorithm::istarts_with;

enum class BlockKind { Population, Phage, NonspecificSubstrate, SpecificSubstrate };

// Keys a block takes once (gene lines, which repeat, cannot be overridden).
const std::set<std::string, std::less<>>& keysOf(BlockKind kind) {
    static const std::set<std::string, std::less<>> population{"SIZE",        "DISTRIBUTION", "POP_NAME", "K_DEATH",
                                                               "K_FLOW",      "MOTILITY",     "INCREASER", "SYNTHESIZER",
                                                               "CPROD",       "CCONS_NSP",    "CCONS_SP"};
    static const std::set<std::string, std::less<>> phage{"SIZE", "DISTRIBUTION", "POP_NAME"};
    static const std::set<std::string, std::less<>> nonspecific{"SUB_NAME", "DISTRIBUTION", "CONCENTRATION",
                                                                "INFLOW_NS"};
    static const std::set<std::string, std::less<>> specific{"SUB_NAME", "DISTRIBUTION", "CONCENTRATION"};
    switch (kind) {
    case BlockKind::Population: return population;
    case BlockKind::Phage: return phage;
    case BlockKind::NonspecificSubstrate: return nonspecific;
    case BlockKind::SpecificSubstrate: break;
    }
    // Reached through the break of the SpecificSubstrate case, so the function returns a set on
    // every path.
    return specific;
}

// One population, phage or substrate block as found by a scan. Its positions index the scanned
// lines and go stale as soon as a line is inserted above them.
struct Block {
    BlockKind kind;
    std::string number; // the header's value, populations and phages only
    std::string name;
    std::size_t end = 0; // position of its end line
    // Line position and key in script order, comments left out; the order matters because
    // writeLine picks the last match.
    std::vector<std::pair<std::size_t, std::string>> keyLines;
};

// Where the declarations and their blocks lie in the script.
struct Layout {
    // Position of the "end declare" line, which is also where a new top-level line is inserted.
    std::size_t endDeclare = 0;
    std::vector<std::pair<std::size_t, std::string>> topLevel; // line, key
    std::vector<Block> blocks;
};

std::string trimmed(const std::string& text) { return boost::algorithm::trim_copy(text); }

// Reads a block's lines from `index` (the line after its header) to its end
// line, which `isEnd` recognises; `index` is left at the end line.
Block readBlock(const std::vector<std::string>& lines, std::size_t& index, std::size_t stop, BlockKind kind,
                bool (*isEnd)(const std::string&)) {
    Block block{kind, {}, {}, stop, {}};
    for (; index < stop; ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        // The end test comes before the line is split, so the end line is never listed among the
        // block's keys.
        if (isEnd(line)) break;
        Instruction instruction = splitInstruction(line);
        // A later name line replaces an earlier one, so the block answers to the last name it
        // gives.
        if ((instruction.key == "POP_NAME" || instruction.key == "SUB_NAME") && instruction.value)
            block.name = trimmed(*instruction.value);
        block.keyLines.emplace_back(index, instruction.key);
    }
    // With no end line found, this equals `stop`, the "end declare" line, and a line added to the
    // block lands just before that.
    block.end = index;
    return block;
}

bool endsPopulation(const std::string& line) { return istarts_with(line, "end pop"); }
bool endsPhage(const std::string& line) { return istarts_with(line, "end pop") || istarts_with(line, "end phage"); }
bool endsNonspecific(const std::string& line) { return istarts_with(line, "END NSUB"); }
bool endsSpecific(const std::string& line) { return istarts_with(line, "END SSUB"); }

std::optional<Layout> layoutOf(const std::vector<std::string>& lines) {
    // Without a "declare" line `declare` stops at lines.size() and `end` starts one past it, so
    // neither search reads out of range and the test below returns nullopt.
    std::size_t declare = 0;
    while (declare < lines.size() && !isDeclareLine(lines[declare])) ++declare;
    std::size_t end = declare + 1;
    while (end < lines.size() && !isEndDeclareLine(lines[end])) ++end;
    if (declare >= lines.size() || end >= lines.size()) return std::nullopt;

    Layout layout;
    layout.endDeclare = end;
    for (std::size_t index = declare + 1; index < end; ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        Instruction instruction = splitInstruction(line);
        const std::string& key = instruction.key;
        if (key == "SUBSTRATES") {
            // Walks the substrate list with the same index as the outer loop. After readBlock the
            // index rests on the block's end line and the loop's own increment steps past it; if
            // readBlock ran to `end`, the increment goes beyond it and the bound check stops
            // before lines[index] is read.
            for (++index; index < end && !istarts_with(lines[index], "end substrates"); ++index) {
                const std::string sub = splitInstruction(lines[index]).key;
                if (sub != "NSUB" && sub != "SSUB") continue;
                const bool nonspecific = sub == "NSUB";
                ++index;
                layout.blocks.push_back(readBlock(lines, index, end,
                                                  nonspecific ? BlockKind::NonspecificSubstrate
                                                              : BlockKind::SpecificSubstrate,
                                                  nonspecific ? endsNonspecific : endsSpecific));
            }
        } else if (key == "POPULATION" || key == "POP" || key == "P" || key == "PHAGE_POPULATION" || key == "PHAGE" ||
                   key == "PH") {
            // Of the six keys accepted above, PHAGE_POPULATION, PHAGE and PH begin with "PH" while
            // POPULATION, POP and P do not, so the prefix alone tells the kinds apart.
            const bool phage = key.rfind("PH", 0) == 0;
            // Taken before readBlock because the number stands on the header, which readBlock does
            // not see.
            const std::string number = instruction.value ? trimmed(*instruction.value) : std::string();
            ++index;
            Block block = readBlock(lines, index, end, phage ? BlockKind::Phage : BlockKind::Population,
                                    phage ? endsPhage : endsPopulation);
            block.number = number;
            layout.blocks.push_back(std::move(block));
        } else {
            // Lines with unknown keys are listed too; they do no harm, since writeLine compares
            // whole keys.
            layout.topLevel.emplace_back(index, key);
        }
    }
    return layout;
}

// Writes "KEY = VALUE" over the last of `keyLines` with that key, or inserts
// it at `insertAt`; returns the line written and whether it was inserted.
std::pair<std::size_t, bool> writeLine(std::vector<std::string>& lines,
                                       const std::vector<std::pair<std::size_t, std::string>>& keyLines,
                                       const std::string& key, const std::string& value, std::size_t insertAt) {
    const std::string line = key + " = " + value;
    for (auto it = keyLines.rbegin(); it != keyLines.rend(); ++it) {
        if (it->second == key) {
            // The whole line is replaced, so nothing of its old text remains and no other position
            // changes.
            lines[it->first] = line;
            return {it->first, false};
        }
    }
    // Inserting at the position of an end line pushes that end line down by one, which leaves the
    // new line as the last one inside the block or section.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    return {insertAt, true};
}

} // namespace

OverriddenScript applyOverrides(std::vector<std::string>& lines, const std::vector<std::string>& overrides) {
    OverriddenScript result;
    // A full copy, so that a failure in, say, the third override also takes back the first two.
    const std::vector<std::string> original = lines;
    auto fail = [&](const std::string& item, const std::string& reason) {
        lines = original;
        result.writtenLines.clear();
        result.error = "--set " + item + ": " + reason;
        return result;
    };
    for (const std::string& item : overrides) {
        // The first "=" separates target and value, so the value may itself hold "=" signs.
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) return fail(item, "expected KEY=VALUE or BLOCK.KEY=VALUE");
        const std::string target = trimmed(item.substr(0, equals));
        const std::string value = trimmed(item.substr(equals + 1));
        // The last dot of the target separates block and key, so a block name may hold dots:
        // "a.b.size=5" gives block "a.b" and key "SIZE". Dots in the value play no part, as the
        // target was cut off before it.
        const std::size_t dot = target.rfind('.');
        const std::string key = boost::algorithm::to_upper_copy(trimmed(dot == std::string::npos ? target
                                                                                                 : target.substr(dot + 1)));
        // Unlike the key, the block name keeps its case and must match the script exactly.
        const std::string blockName = dot == std::string::npos ? std::string() : trimmed(target.substr(0, dot));
        if (key.empty()) return fail(item, "no key before \"=\"");

        // Scanned anew for each override, because an earlier one may have shifted lines or renamed
        // a block: after "A.POP_NAME=B" the next override has to say "B.SIZE=3".
        const std::optional<Layout> layout = layoutOf(lines);
        if (!layout) return fail(item, "the script has no declaration section (\"declare\" ... \"end declare\")");

        std::pair<std::size_t, bool> written;
        if (dot == std::string::npos) {
            // Checked before writing, since writeLine would add a line for whatever key it is
            // given.
            if (!isTopLevelKey(key)) return fail(item, "no declaration " + key);
            written = writeLine(lines, layout->topLevel, key, value, layout->endDeclare);
        } else {
            const Block* block = nullptr;
            // The first match in script order wins, by name or by number, so a block named "2"
            // that stands before block number 2 is the one changed.
            for (const Block& candidate : layout->blocks) {
                if (candidate.name == blockName || (!candidate.number.empty() && candidate.number == blockName)) {
                    block = &candidate;
                    break;
                }
            }
            if (block == nullptr) return fail(item, "no population, phage or substrate block " + blockName);
            if (keysOf(block->kind).count(key) == 0) return fail(item, "block " + blockName + " has no key " + key);
            written = writeLine(lines, block->keyLines, key, value, block->end);
        }
        // A line added moves the lines after it one down.
        if (written.second) {
            std::map<std::size_t, std::string> shifted;
            for (const auto& [position, text] : result.writtenLines)
                shifted[position >= written.first ? position + 1 : position] = text;
            result.writtenLines = std::move(shifted);
        }
        // When two overrides write the same line, the later one takes over the entry, matching the
        // text the line now holds.
        result.writtenLines[written.first] = item;
    }
    return result;
}
