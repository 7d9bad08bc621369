#pragma once

#include "core/model_parameters.h"

// Makes `parameters` the ones that plug-ins read through
// microcosmParameter() (include/microcosm/parameters.h); null withdraws them.
// The parameters must stay alive while they are published.
void publishParametersToPlugins(const ModelParameters* parameters);
