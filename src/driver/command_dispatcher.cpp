/*
 * Runs one line of the model script as a command. OrvProcessor3D::executeCommand splits the line
 * into key and value, finds the key in a fixed table and calls the function stored there with the
 * value text and the processor itself. A new command needs a function of that signature and one
 * table entry for each of its spellings.
 */
#include "driver/orv_processor.h"

#include "driver/environment_commands.h"
#include "core/instruction.h"
#include "core/script_stop.h"
#include "core/value_parsers.h"
#include "population/add_phage_command.h"
#include "population/gene_loss_command.h"
#include "population/horizontal_transfer_command.h"
#include "population/mutation_command.h"
#include "space/substrate_pattern_commands.h"

#include <string_view>
#include <unordered_map>

namespace {

using Command = void (*)(const std::string& value, OrvProcessor3D& processor);

// Every command with its synonyms.
void iterateCommand(const std::string& value, OrvProcessor3D& processor) { processor.iterate(readCount(value)); }

void iterateStochasticCommand(const std::string& value, OrvProcessor3D& processor) {
    processor.iterateStochastic(readCount(value));
}

const std::unordered_map<std::string_view, Command>& commandTable() {
    // Built at the first call and kept for the whole run. The keys are views of string literals,
    // which live as long as the program; a view of a temporary string would dangle here. Lookup is
    // by exact text, so "iterate" does not find ITERATE.
    static const std::unordered_map<std::string_view, Command> table{
        {"ITERATE", iterateCommand},
        {"S_ITERATE", iterateStochasticCommand},
        {"STOCHASTIC", iterateStochasticCommand},
        {"SET_NSPEC_CONCENTRATION", setInflowCommand},
        {"SET_NSSC", setInflowCommand},
        {"SET_NS", setInflowCommand},
        {"SET_FLOW", setFlowCommand},
        {"SET_F", setFlowCommand},
        {"BUFFER_ON", bufferOnCommand},
        {"BUFFER_OFF", bufferOffCommand},
        {"MUTATION", mutationCommand},
        {"MUT", mutationCommand},
        {"HT", horizontalTransferCommand},
        {"HGT", horizontalTransferCommand},
        {"HOR_PER", horizontalTransferCommand},
        {"HORIZONTAL_TRANSFER", horizontalTransferCommand},
        {"GENE_LOSS", geneLossCommand},
        {"SUB_CYCLE", subCycleCommand},
        {"SUB_WAVE", subWaveCommand},
        {"ADD_PHAGE", addPhageCommand},
        {"SET_MERVA_TOLK_XOPT", setMervaTolkashOptimumCommand},
    };
    return table;
}

} // namespace

void OrvProcessor3D::executeCommand(std::size_t& index) {
    Instruction instruction = splitInstruction(lines[index]);
    if (instruction.key.empty()) throw ScriptStop("the line has no command before its \"=\"");
    if (isComment(instruction.key)) return;
    const auto& table = commandTable();
    // The value is demanded only after the key is found, so an unknown key never reaches
    // requireValue.
    if (auto found = table.find(instruction.key); found != table.end()) found->second(requireValue(instruction), *this);
    // Keys that name no command (declarations included) are ignored without a message.
}
