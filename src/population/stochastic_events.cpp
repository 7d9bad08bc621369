/*
 * Links the random genetic events to the lattice and the event log. Each public function looks up
 * the cell, passes its community to the function that does the work, and hands the resulting
 * optional text to the recorder.
 */
#include "population/stochastic_events.h"

#include <optional>
#include <string>

#include "population/gene_loss.h"
#include "population/mutation.h"
#include "space/environment.h"
#include "space/model_context.h"

namespace {

// An empty optional means there is nothing to report, so no entry is made.
void record(const ModelContext& context, const std::optional<std::string>& event) {
    if (event) context.events.recordEvent(*event);
}

} // namespace

void mutateAtRandom(const CellCoordinates& cell, const ModelContext& context) {
    Environment* environment = context.cellAt(cell);
    if (environment == nullptr) return;
    // Not recursion: the single community argument selects another overload.
    record(context, mutateAtRandom(environment->getCommunity()));
}

void transferAtRandom(const CellCoordinates& cell, const ModelContext& context, const GroupChances& chances) {
    Environment* environment = context.cellAt(cell);
    if (environment == nullptr) return;
    record(context, transferAtRandom(cell, environment->getCommunity(), context.registry, chances, context.counts));
}

void loseGenesAtRandom(const CellCoordinates& cell, const ModelContext& context, const GroupChances& chances) {
    Environment* environment = context.cellAt(cell);
    if (environment == nullptr) return;
    record(context, loseGenesAtRandom(cell, environment->getCommunity(), context.registry, chances, context.counts));
}
