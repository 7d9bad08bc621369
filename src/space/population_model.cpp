#include "space/population_model.h"

#include <string>

#include "core/script_stop.h"
#include "core/settings.h"

bool isSupportedModelType(int type) { return type == kMonomorphModel || type == kSpectraModel; }

void requireSupportedModelType() {
    if (isSupportedModelType(Settings::POP_MODEL_TYPE)) return;
    throw ScriptStop("population model type " + std::to_string(Settings::POP_MODEL_TYPE) +
                     " is not supported; the model type given after the script name must be 1 (genotypes) or 2 "
                     "(allele spectra)");
}
