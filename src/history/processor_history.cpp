/*
 * Builds a history object from a processor's model parts and its three lattice sizes.
 */
#include "history/processor_history.h"

#include "driver/orv_processor.h"
#include "history/history.h"

std::unique_ptr<OrvHistory3D> createHistory(OrvProcessor3D& processor) {
    // These go in by position, so their order must follow HistorySources; declaredCommunity serves
    // as the registry.
    const HistorySources sources{*processor.lattice,         processor.declaredCommunity, processor.stepCounter,
                                 processor.populationNames, processor.substrateSet,      processor.volume};
    return std::make_unique<OrvHistory3D>(static_cast<uint64_t>(processor.sizeX), static_cast<uint64_t>(processor.sizeY),
                                          static_cast<uint64_t>(processor.sizeZ), sources);
}
