#include "population/stochastic_events.h"

#include <optional>
#include <string>

#include "driver/active_region.h"
#include "population/gene_loss.h"
#include "population/horizontal_transfer.h"
#include "population/mutation.h"
#include "space/environment.h"

namespace {

SubstrateCounts substrateCounts(const OrvProcessor3D& processor) {
    return {static_cast<int>(processor.nsCount), static_cast<int>(processor.ssCount)};
}

void record(OrvProcessor3D& processor, const std::optional<std::string>& event) {
    if (event) processor.recordEvent(*event);
}

} // namespace

void mutateAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor) {
    Environment* environment = cellAt(processor, cell);
    if (environment == nullptr) return;
    record(processor, mutateAtRandom(environment->getCommunity()));
}

void transferAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor) {
    Environment* environment = cellAt(processor, cell);
    if (environment == nullptr) return;
    const GroupChances chances{processor.hgtNsProbability, processor.hgtSsProbability, processor.hgtSpProbability};
    record(processor, transferAtRandom(cell, environment->getCommunity(), processor.declaredCommunity, chances,
                                       substrateCounts(processor)));
}

void loseGenesAtRandom(const CellCoordinates& cell, OrvProcessor3D& processor) {
    Environment* environment = cellAt(processor, cell);
    if (environment == nullptr) return;
    const GroupChances chances{processor.glNsProbability, processor.glSsProbability, processor.glSpProbability};
    record(processor, loseGenesAtRandom(cell, environment->getCommunity(), processor.declaredCommunity, chances,
                                        substrateCounts(processor)));
}
