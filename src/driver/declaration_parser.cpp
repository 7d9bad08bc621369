#include "driver/orv_processor.h"

#include "driver/instruction.h"
#include "driver/script_stop.h"
#include "driver/settings_keys.h"

void OrvProcessor3D::parseDeclaration(std::size_t& index) {
    Instruction instruction = splitInstruction(lines[index]);
    if (instruction.key.empty()) throw ScriptStop("the line has no key before its \"=\"");
    if (isComment(instruction.key)) return;
    applySettingKey(instruction, *this);
    // Keys that name no declaration are ignored without a message.
}
