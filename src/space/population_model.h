#pragma once

// The two ways the lattice can represent and move populations.
inline constexpr int kMonomorphModel = 1; // explicit genotypes
inline constexpr int kSpectraModel = 2;   // allele spectra

bool isSupportedModelType(int type);

// Stops the run (ScriptStop) with a message naming the model type when
// Settings::POP_MODEL_TYPE is neither model; called before the first lattice
// step of an iteration command.
void requireSupportedModelType();
