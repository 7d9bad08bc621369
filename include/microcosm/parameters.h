#pragma once

// Read-only access to the parameters of the running model, for plug-ins.
//
// The program exports this function; a plug-in calls it like any function of
// its own and the dynamic loader binds it to the program's. Values are read
// at the moment of the call, so a plug-in that reads them in increase() or
// synthesize() sees what the script has declared by then.

extern "C" {

// The value of the model parameter declared under `key`, a declaration key in
// capitals (for example "LIEBIG_K", "PENALTY_MAX_GENES", "BETA_MEAN_NS";
// synonyms such as "SIS_ACT" too), or
// "POP_MODEL_TYPE" for the model type of the command line. Parameters that a
// script did not declare have their defaults. NaN for a key that names no
// parameter, and for every key when no model is running.
__attribute__((visibility("default"))) double microcosmParameter(const char* key);

}
