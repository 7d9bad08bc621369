/*
 * Runs one script line as a command: the line is split into key and value, the key is looked up in
 * a table, and the function found there gets the value and the processor. Some functions work on
 * the processor directly, while others see only the model context and are wrapped to fit the same
 * signature. Synonyms are separate table entries that point to the same function.
 */
#include "driver/orv_processor.h"

#include "core/instruction.h"
#include "core/script_stop.h"
#include "core/value_parsers.h"
#include "driver/commands/add_phage_command.h"
#include "driver/commands/environment_commands.h"
#include "driver/commands/gene_loss_command.h"
#include "driver/commands/horizontal_transfer_command.h"
#include "driver/commands/mutation_command.h"
#include "driver/commands/substrate_pattern_commands.h"

#include <string_view>
#include <unordered_map>

namespace {

using Command = void (*)(const std::string& value, OrvProcessor3D& processor);

// Every command with its synonyms.
void iterateCommand(const std::string& value, OrvProcessor3D& processor) { processor.iterate(readCount(value)); }

void iterateStochasticCommand(const std::string& value, OrvProcessor3D& processor) {
    processor.iterateStochastic(readCount(value));
}

// Commands that act on the model through its context.
template <void (*run)(const std::string&, const ModelContext&)>
void inContext(const std::string& value, OrvProcessor3D& processor) {
    // The function is a template argument, so each one yields its own plain function that fits the
    // table's pointer type. The context is asked for anew at each command.
    run(value, processor.context());
}

const std::unordered_map<std::string_view, Command>& commandTable() {
    // Built once, on the first call. The keys are views of string literals, which live as long as
    // the program, so the views stay valid.
    static const std::unordered_map<std::string_view, Command> table{
        {"ITERATE", iterateCommand},
        {"S_ITERATE", iterateStochasticCommand},
        {"STOCHASTIC", iterateStochasticCommand},
        {"SET_NSPEC_CONCENTRATION", setInflowCommand},
        {"SET_NSSC", setInflowCommand},
        {"SET_NS", setInflowCommand},
        {"SET_FLOW", setFlowCommand},
        {"SET_F", setFlowCommand},
        {"BUFFER_ON", inContext<runBufferOn>},
        {"BUFFER_OFF", inContext<runBufferOff>},
        {"MUTATION", inContext<runMutation>},
        {"MUT", inContext<runMutation>},
        {"HT", inContext<runTransfer>},
        {"HGT", inContext<runTransfer>},
        {"HOR_PER", inContext<runTransfer>},
        {"HORIZONTAL_TRANSFER", inContext<runTransfer>},
        {"GENE_LOSS", inContext<runGeneLoss>},
        {"SUB_CYCLE", inContext<runSubCycle>},
        {"SUB_WAVE", inContext<runSubWave>},
        {"ADD_PHAGE", inContext<runAddPhage>},
        {"SET_MERVA_TOLK_XOPT", setMervaTolkashOptimumCommand},
    };
    return table;
}

} // namespace

void OrvProcessor3D::executeCommand(std::size_t& index) {
    Instruction instruction = splitInstruction(lines[index]);
    // This comes before the comment test, so a line with an empty key stops the run and is not
    // passed over.
    if (instruction.key.empty()) throw ScriptStop("the line has no command before its \"=\"");
    if (isComment(instruction.key)) return;
    const auto& table = commandTable();
    // The value is required only once the key is known, so an unknown key without a value is
    // ignored too.
    if (auto found = table.find(instruction.key); found != table.end()) found->second(requireValue(instruction), *this);
    // Keys that name no command (declarations included) are ignored without a message.
}
