/*
 * Reads the two commands that start a substrate pattern, a cycle or a wave, and starts it on the
 * lattice. Both go through one reader, which differs only in the command name, the location key
 * and the items allowed. The lattice must exist before parsing, because its dimension is needed to
 * read the location and the location is checked against it. Mistakes are reported with a common
 * prefix and nothing is started.
 */
#include "driver/commands/substrate_pattern_commands.h"

#include <iostream>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/value_parsers.h"
#include "driver/commands/argument_list.h"
#include "space/lattice.h"
#include "space/model_context.h"

namespace {

// The result has at least one piece, even for an empty text, so taking its front is valid.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, boost::algorithm::is_any_of(","));
    return parts;
}

// Reads the items common to both commands and the ones of this command;
// reports the first mistake and returns nothing then.
std::optional<PatternRequest> readRequest(const std::string& value, const char* command, const char* locationKey,
                                          bool wave, const Lattice3D& lattice, int nsCount, int ssCount) {
    const std::string prefix = std::string("Error in ") + command + " instruction:";
    // Built for each call, as the location key and the message depend on the command. Keys must
    // match in case, and unknown ones get no warning, so "duration:5" is dropped silently and the
    // duration keeps its default. A second location item ends up the same way.
    const ArgumentRules rules{
        .command = command,
        .warnUnknown = false,
        .locationKey = locationKey,
        .anyCase = false,
        .missingLocation = prefix + "You should declare the cell coordinates in the " + command + " instruction!",
        .relocate = false,
    };
    // Prints the reason and returns the outcome, so that a check can report and refuse in one
    // statement.
    const auto refuse = [&prefix](const char* reason) {
        std::cerr << prefix << reason << std::endl;
        return ItemOutcome::Refused;
    };
    PatternRequest request;
    const auto read = [&](const ArgumentItem& item) {
        // For all items but TYPE only the part before the first comma counts: "S:3,4" selects
        // substrate 3.
        const std::string first = pieces(item.value).front();
        if (item.key == "N" || item.key == "S") {
            request.type = item.key;
            request.number = readInt(first);
            const int count = item.key == "N" ? nsCount : ssCount;
            // Numbers run from 1 to the count of the chosen kind, both included. With a count of
            // 4, 4 passes while 0 and 5 are refused.
            if (request.number < 1 || request.number > count) {
                std::cerr << prefix << " there is no such a substrate: " << item.key << request.number << std::endl;
                return ItemOutcome::Refused;
            }
        } else if (item.key == "CONCENTRATION") {
            request.concentration = static_cast<float>(requireFinite(readFloat(first), "CONCENTRATION"));
            // Written as a negated comparison so that anything not above zero is refused, zero
            // itself included.
            if (!(request.concentration > 0)) return refuse(" concentration must be above zero!");
        } else if (item.key == "DURATION") {
            request.duration = readInt(first);
            if (request.duration < 1) return refuse(" duration must be above zero!");
        } else if (item.key == "PERIOD" && !wave) {
            // Only the cycle takes a period; in a wave the key falls through to the unknown items
            // and is ignored.
            request.period = readInt(first);
            if (request.period < 1) return refuse(" period must be above zero!");
        } else if (item.key == "TYPE" && wave) {
            // Each piece is trimmed and checked, and the last one decides the type. One wrong or
            // empty piece refuses the whole command.
            for (std::string piece : pieces(item.value)) {
                boost::algorithm::trim(piece);
                if (piece == "REFLECTED")
                    request.waveType = SubstrateWave::REFLECTED_UP;
                else if (piece == "PERIODIC")
                    request.waveType = SubstrateWave::PERIODIC;
                else
                    return refuse(" type must be either reflected or periodic!");
            }
        } else {
            return ItemOutcome::Unknown;
        }
        return ItemOutcome::Read;
    };
    if (!readArguments(value, rules, lattice.getDimension(), nullptr, request.cell, read)) return std::nullopt;
    // A pattern outside the lattice could never act: a mistake in the script.
    if (lattice.getCell(request.cell[0], request.cell[1], request.cell[2]) == nullptr) {
        std::cerr << prefix << " the location (" << request.cell[0] + 1 << "," << request.cell[1] + 1 << ","
                  << request.cell[2] + 1 << ") lies outside the lattice (nothing added)" << std::endl;
        return std::nullopt;
    }
    return request;
}

// Must be called before the lattice pointer is followed; both run functions do so first.
bool haveLattice(const ModelContext& context, const char* command) {
    if (context.lattice) return true;
    std::cerr << "Error in " << command << " instruction: the lattice is not built yet (nothing added)" << std::endl;
    return false;
}

// Takes the optional result of starting a pattern, so that an empty one passes without an event.
void record(const ModelContext& context, const std::optional<std::string>& event) {
    if (event) context.events.recordEvent(*event);
}

} // namespace

std::optional<PatternRequest> parseSubCycle(const std::string& value, const Lattice3D& lattice, int nsCount,
                                            int ssCount) {
    return readRequest(value, "SUB_CYCLE", "LOCATION", false, lattice, nsCount, ssCount);
}

std::optional<PatternRequest> parseSubWave(const std::string& value, const Lattice3D& lattice, int nsCount,
                                           int ssCount) {
    return readRequest(value, "SUB_WAVE", "START_LOCATION", true, lattice, nsCount, ssCount);
}

void runSubCycle(const std::string& value, const ModelContext& context) {
    if (!haveLattice(context, "SUB_CYCLE")) return;
    const std::optional<PatternRequest> request =
        parseSubCycle(value, *context.lattice, context.counts.nonspecific, context.counts.specific);
    // The cycle is given the current step as well, which the wave below does not take.
    if (request) record(context, startSubstrateCycle(*context.lattice, *request, context.step));
}

void runSubWave(const std::string& value, const ModelContext& context) {
    if (!haveLattice(context, "SUB_WAVE")) return;
    // The counts passed here set the upper limits for the N and S numbers.
    const std::optional<PatternRequest> request =
        parseSubWave(value, *context.lattice, context.counts.nonspecific, context.counts.specific);
    if (request) record(context, startSubstrateWave(*context.lattice, *request));
}
