#include "driver/orv_processor.h"

#include "driver/instruction.h"
#include "driver/script_stop.h"

void OrvProcessor3D::executeCommand(std::size_t& index) {
    Instruction instruction = splitInstruction(lines[index]);
    if (instruction.key.empty()) throw ScriptStop("the line has no command before its \"=\"");
    if (isComment(instruction.key)) return;
    // Keys that name no command are ignored without a message.
}
