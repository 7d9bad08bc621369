/*
 * Finds the model-bound side of a strategy at run time and hands it the parameters, through one
 * template for both interfaces.
 */
#include "strategies/model_bound_strategy.h"

#include "microcosm/increaser.h"
#include "microcosm/synthesis_strategy.h"

namespace {

template <class Strategy>
ModelBoundStrategy* bind(Strategy& strategy, const ModelParameters& parameters) {
    // This casts sideways between two bases, so both strategy interfaces must be complete types
    // here.
    auto* bound = dynamic_cast<ModelBoundStrategy*>(&strategy);
    if (bound != nullptr) bound->bindParameters(parameters);
    return bound;
}

} // namespace

ModelBoundStrategy* bindToModel(Increaser& strategy, const ModelParameters& parameters) {
    return bind(strategy, parameters);
}

ModelBoundStrategy* bindToModel(SynthesisStrategy& strategy, const ModelParameters& parameters) {
    return bind(strategy, parameters);
}
