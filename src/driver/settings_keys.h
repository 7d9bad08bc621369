#pragma once

#include "core/instruction.h"

#include <string_view>

class OrvProcessor3D;

// Declarations of single scalar parameters (model constants, probabilities,
// RANDOM_SEED): converts the value with the parameter's own type and stores it.
// Returns false when the key is not one of them.
bool applySettingKey(const Instruction& instruction, OrvProcessor3D& processor);

// Whether the (upper-case) key is one of the scalar keys or their synonyms.
bool isSettingKey(std::string_view key);
