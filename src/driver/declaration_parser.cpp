/*
 * Sends one script declaration to the code that stores it. parseDeclaration splits the line into
 * key and value and tries comments, block headers, the table of lattice and substrate keys and
 * then the setting keys, so the first match wins. Block headers move the shared line index forward
 * before handing it to a block parser. Populations other than phages are refused until the
 * substrate set is complete, so the substrate declarations have to come first.
 */
#include "driver/orv_processor.h"

#include "driver/declaration_keys.h"
#include "driver/environment_declarations.h"
#include "core/instruction.h"
#include "core/script_stop.h"
#include "driver/settings_keys.h"
#include "core/value_parsers.h"

#include <iostream>

#include <string_view>
#include <unordered_map>

namespace {

using Declaration = void (*)(const std::string& value, OrvProcessor3D& processor);

// Declarations of the lattice and the substrates, with their synonyms.
const std::unordered_map<std::string_view, Declaration>& environmentDeclarations() {
    // Built once, on the first call. The string_view keys point at string literals, which live as
    // long as the program, so the table holds no dangling text.
    static const std::unordered_map<std::string_view, Declaration> table{
        {"VOLUME", declareVolume},
        {"ENV_VOLUME", declareVolume},
        {"ENVIRONMENT_VOLUME", declareVolume},
        {"DIMENSION", parseDimension},
        {"DIM", parseDimension},
        {"FLOW", parseFlow},
        {"NONSPECIFIC", declareNonspecificCount},
        {"NONSPEC", declareNonspecificCount},
        {"NONSPECIFIC SUBSTRATES", declareNonspecificCount},
        {"SPECIFIC", declareSpecificCount},
        {"SPEC", declareSpecificCount},
        {"SPECIFIC SUBSTRATES", declareSpecificCount},
        {"COMSUBCONCENTRATION", declareInflow},
        {"COMMON SUBSTRATE CONCENTRATION", declareInflow},
        {"COMSUB", declareInflow},
        {"INFLOW_NS", declareInflow},
        {"SUBSTRATES_NS", declareNonspecificConcentrations},
        {"SUBSTRATES_SS", declareSpecificConcentrations},
    };
    return table;
}

} // namespace

bool isTopLevelKey(std::string_view key) { return environmentDeclarations().count(key) > 0 || isSettingKey(key); }

void OrvProcessor3D::parseDeclaration(std::size_t& index) {
    Instruction instruction = splitInstruction(lines[index]);
    if (instruction.key.empty()) throw ScriptStop("the line has no key before its \"=\"");
    if (isComment(instruction.key)) return;
    if (instruction.key == "SUBSTRATES") {
        declarations.substratesBlockUsed = true;
        // Steps past the header so that the block parser starts on the first line inside the
        // block.
        ++index;
        parseSubstratesBlock(index);
        return;
    }
    const std::string& key = instruction.key;
    if (key == "POPULATION" || key == "POP" || key == "P") {
        parsePopulationHeader(requireValue(instruction), index, false);
        return;
    }
    if (key == "PHAGE_POPULATION" || key == "PHAGE" || key == "PH") {
        parsePopulationHeader(requireValue(instruction), index, true);
        return;
    }
    const auto& table = environmentDeclarations();
    if (auto found = table.find(instruction.key); found != table.end()) {
        found->second(requireValue(instruction), *this);
        // The lattice is built at "end declare"; a size it refuses then names this line.
        if (found->second == parseDimension) declarations.dimensionLine = index;
        return;
    }
    applySettingKey(instruction, *this);
    // Keys that name no declaration are ignored without a message.
}

// Opens a population or phage block if its number is the next one: with two populations already in
// declaredCommunity, only the value 3 is accepted. A refused header writes a message and leaves
// the index on the header line. Phages skip the substrate check.
void OrvProcessor3D::parsePopulationHeader(const std::string& value, std::size_t& index, bool phage) {
    if (!phage && declarations.substrateFlags != SubstrateSetComplete) {
        std::cerr << "Can't initialize population while Substrates Set is undefined." << std::endl;
        return;
    }
    // Populations and phages share one numbering, in the order of their blocks.
    if (readInt(value) != declaredCommunity.getPopulationCount() + 1) {
        std::cerr << (phage ? "Wrong number of a population (phage) at line: " : "Wrong number of a population at line: ")
                  << index << std::endl;
        return;
    }
    ++index;
    if (phage)
        parsePhageBlock(index);
    else
        parsePopulationBlock(index);
}
