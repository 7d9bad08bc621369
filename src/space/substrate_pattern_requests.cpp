/*
 * Turns a filled-in request into a pattern in the lattice and one line of event text. Both start
 * functions ask the lattice first and build the text only after it has accepted, so an empty
 * result means that nothing was added and there is no event to record. The text is only returned;
 * the caller decides where it goes.
 */
#include "space/substrate_pattern_requests.h"

#include <sstream>

#include "space/lattice.h"

namespace {

std::string locationText(const CellCoordinates& cell) {
    std::ostringstream text;
    text << "location: (" << cell[0] << ", " << cell[1] << ", " << cell[2] << ")";
    return text.str();
}

} // namespace

std::optional<std::string> startSubstrateCycle(Lattice3D& lattice, const PatternRequest& request, int step) {
    const CellCoordinates& cell = request.cell;
    // The substrate number goes to the lattice, and below into the text, as the request holds it,
    // counted from 1.
    if (!lattice.addPeriodicSubstrate(cell[0], cell[1], cell[2], request.type, step, request.number,
                                      request.concentration, request.duration, request.period))
        return std::nullopt;
    std::ostringstream event;
    event << "Periodic Substrate Pattern added: " << locationText(cell) << ", substrate " << request.type
          << request.number << ": concentration=" << request.concentration << ", duration=" << request.duration
          << ", period=" << request.period << "\n";
    return event.str();
}

std::optional<std::string> startSubstrateWave(Lattice3D& lattice, const PatternRequest& request) {
    const CellCoordinates& cell = request.cell;
    if (!lattice.addSubstrateWave(cell[0], cell[1], cell[2], request.type, request.number, request.concentration,
                                  request.duration, request.waveType))
        return std::nullopt;
    std::ostringstream event;
    // A wave type other than PERIODIC is printed as REFLECTED, so both reflected directions read
    // the same in the event.
    event << "Substrate wave initiated at: " << locationText(cell) << ", substrate " << request.type
          << request.number << ": concentration=" << request.concentration
          << ", peak duration=" << request.duration
          << ", type=" << (request.waveType == SubstrateWave::PERIODIC ? "PERIODIC" : "REFLECTED") << "\n";
    return event.str();
}
