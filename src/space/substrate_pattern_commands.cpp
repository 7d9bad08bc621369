/*
 * Carries out the SUB_CYCLE and SUB_WAVE script commands, which add a periodic substrate pattern
 * or a substrate wave to the lattice. The command functions first check that the lattice exists,
 * then hand it over with the substrate counts and an event recorder. The run functions have
 * readRequest turn the argument text into a PatternRequest, pass that to the lattice, and record
 * an event only if the lattice accepted the pattern. A mistake found while reading goes to
 * std::cerr and ends the command with nothing added.
 */
#include "space/substrate_pattern_commands.h"

#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/cell_coordinates.h"
#include "core/instruction.h"
#include "driver/orv_processor.h"
#include "core/value_parsers.h"
#include "space/lattice.h"
#include "space/substrate_patterns.h"

namespace {

// What both commands read: where, which substrate, how much, how long.
struct PatternRequest {
    // Counted from 0; the message about a location outside the lattice adds 1 to each coordinate.
    CellCoordinates cell{0, 0, 0};
    std::string type; // "N", "S", or empty when no substrate was named
    // Checks run only for arguments that are present, so one left out reaches the lattice with the
    // default given here.
    int number = -1;
    float concentration = 0;
    int duration = 0;
    // Used when SUB_CYCLE names no PERIOD; SUB_WAVE does not read this field.
    int period = 1000000;
    int waveType = SubstrateWave::REFLECTED_UP;
};

// Splits at every comma and keeps empty pieces. Even an empty text yields one empty piece, so
// calling front() on the result is valid.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, boost::algorithm::is_any_of(","));
    return parts;
}

// Reads the arguments common to both commands and the ones of this command;
// reports the first mistake (after `prefix`) and returns nothing then.
std::optional<PatternRequest> readRequest(const std::string& value, const std::string& command,
                                          const std::string& locationKey, bool wave, const Lattice3D& lattice,
                                          int nsCount, int ssCount) {
    const std::string prefix = "Error in " + command + " instruction:";
    PatternRequest request;
    bool located = false;
    for (const Argument& argument : splitArguments(boost::algorithm::trim_copy(value))) {
        const std::string& key = argument.argKey;
        if (key.empty()) continue; // a stray ";"
        // The first argument with a key must be the location, whatever follows. Once it is read, a
        // second location key matches no branch below and is ignored, so the first location
        // stands.
        if (!located) {
            if (key != locationKey) {
                std::cerr << prefix << "You should declare the cell coordinates in the " << command << " instruction!"
                          << std::endl;
                return std::nullopt;
            }
            parseCellCoordinates(argument.argValue, lattice.getDimension(), request.cell);
            located = true;
            continue;
        }
        // Single-valued arguments use only the text before the first comma.
        const std::string first = pieces(argument.argValue).front();
        if (key == "N" || key == "S") {
            // N and S share the same two fields, so if several are given the last one wins.
            request.type = key;
            request.number = readInt(first);
            const int count = key == "N" ? nsCount : ssCount;
            // Substrates are numbered from 1: with a count of 3, numbers 1 to 3 pass while 0 and 4
            // are refused. With a count of 0 every number is refused.
            if (request.number < 1 || request.number > count) {
                std::cerr << prefix << " there is no such a substrate: " << key << request.number << std::endl;
                return std::nullopt;
            }
        } else if (key == "CONCENTRATION") {
            request.concentration = readFloat(first);
            // Written as a negation so that NaN is refused too, which `<= 0` would let through.
            if (!(request.concentration > 0)) {
                std::cerr << prefix << " concentration must be above zero!" << std::endl;
                return std::nullopt;
            }
        } else if (key == "DURATION") {
            request.duration = readInt(first);
            if (request.duration < 1) {
                std::cerr << prefix << " duration must be above zero!" << std::endl;
                return std::nullopt;
            }
        } else if (key == "PERIOD" && !wave) {
            // In SUB_WAVE this key falls through and is ignored, just as TYPE is in SUB_CYCLE.
            request.period = readInt(first);
            if (request.period < 1) {
                std::cerr << prefix << " period must be above zero!" << std::endl;
                return std::nullopt;
            }
        } else if (key == "TYPE" && wave) {
            // Every piece must be a known word, and the last one decides: "PERIODIC, REFLECTED"
            // gives a reflected wave. Trimming allows for the space after the comma.
            for (std::string piece : pieces(argument.argValue)) {
                boost::algorithm::trim(piece);
                if (piece == "REFLECTED") {
                    request.waveType = SubstrateWave::REFLECTED_UP;
                } else if (piece == "PERIODIC") {
                    request.waveType = SubstrateWave::PERIODIC;
                } else {
                    std::cerr << prefix << " type must be either reflected or periodic!" << std::endl;
                    return std::nullopt;
                }
            }
        }
        // Other keys are ignored.
    }
    // Reached with no location when the text held no argument with a key, for instance when it was
    // empty.
    if (!located) {
        std::cerr << prefix << "You should declare the cell coordinates in the " << command << " instruction!"
                  << std::endl;
        return std::nullopt;
    }
    // A pattern outside the lattice could never act: a mistake in the script.
    if (lattice.getCell(request.cell[0], request.cell[1], request.cell[2]) == nullptr) {
        std::cerr << prefix << " the location (" << request.cell[0] + 1 << "," << request.cell[1] + 1 << ","
                  << request.cell[2] + 1 << ") lies outside the lattice (nothing added)" << std::endl;
        return std::nullopt;
    }
    return request;
}

// Prints the coordinates as they are stored, without adding 1, so the first cell reads "location:
// (0, 0, 0)" in the event text.
std::string locationText(const CellCoordinates& cell) {
    std::ostringstream text;
    text << "location: (" << cell[0] << ", " << cell[1] << ", " << cell[2] << ")";
    return text.str();
}

} // namespace

// `step` is handed to the lattice along with the pattern; the wave command has no such argument. A
// refusal by the lattice ends the command without an event.
void runSubCycle(const std::string& value, Lattice3D& lattice, int nsCount, int ssCount, int step,
                 const PatternEventRecorder& recordEvent) {
    const std::optional<PatternRequest> request =
        readRequest(value, "SUB_CYCLE", "LOCATION", false, lattice, nsCount, ssCount);
    if (!request) return;
    const CellCoordinates& cell = request->cell;
    if (!lattice.addPeriodicSubstrate(cell[0], cell[1], cell[2], request->type, step, request->number,
                                      request->concentration, request->duration, request->period))
        return;
    std::ostringstream event;
    event << "Periodic Substrate Pattern added: " << locationText(cell) << ", substrate " << request->type
          << request->number << ": concentration=" << request->concentration << ", duration=" << request->duration
          << ", period=" << request->period << "\n";
    // The pattern is already in the lattice by now; without a recorder only the event text is
    // dropped.
    if (recordEvent) recordEvent(event.str());
}

// Follows the same course as runSubCycle, but reads START_LOCATION and TYPE in place of LOCATION
// and PERIOD.
void runSubWave(const std::string& value, Lattice3D& lattice, int nsCount, int ssCount,
                const PatternEventRecorder& recordEvent) {
    const std::optional<PatternRequest> request =
        readRequest(value, "SUB_WAVE", "START_LOCATION", true, lattice, nsCount, ssCount);
    if (!request) return;
    const CellCoordinates& cell = request->cell;
    if (!lattice.addSubstrateWave(cell[0], cell[1], cell[2], request->type, request->number, request->concentration,
                                  request->duration, request->waveType))
        return;
    std::ostringstream event;
    // readRequest sets only PERIODIC or REFLECTED_UP, so the two names below cover every wave type
    // that can get here.
    event << "Substrate wave initiated at: " << locationText(cell) << ", substrate " << request->type
          << request->number << ": concentration=" << request->concentration
          << ", peak duration=" << request->duration
          << ", type=" << (request->waveType == SubstrateWave::PERIODIC ? "PERIODIC" : "REFLECTED") << "\n";
    if (recordEvent) recordEvent(event.str());
}

namespace {

// Must be called before processor.lattice is dereferenced, since a script may give these commands
// before the lattice is built.
bool haveLattice(const OrvProcessor3D& processor, const char* command) {
    if (processor.lattice) return true;
    std::cerr << "Error in " << command << " instruction: the lattice is not built yet (nothing added)" << std::endl;
    return false;
}

} // namespace

void subCycleCommand(const std::string& value, OrvProcessor3D& processor) {
    if (!haveLattice(processor, "SUB_CYCLE")) return;
    // The recorder holds the processor by reference; it is used only during this call, so the
    // reference stays valid.
    runSubCycle(value, *processor.lattice, static_cast<int>(processor.nsCount), static_cast<int>(processor.ssCount),
                processor.stepCounter, [&processor](const std::string& text) { processor.recordEvent(text); });
}

void subWaveCommand(const std::string& value, OrvProcessor3D& processor) {
    if (!haveLattice(processor, "SUB_WAVE")) return;
    runSubWave(value, *processor.lattice, static_cast<int>(processor.nsCount), static_cast<int>(processor.ssCount),
               [&processor](const std::string& text) { processor.recordEvent(text); });
}
