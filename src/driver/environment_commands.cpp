#include "driver/environment_commands.h"

#include "driver/environment_declarations.h"
#include "driver/orv_processor.h"
#include "driver/settings.h"
#include "driver/value_parsers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

std::string describeFlow(float x, float y, float z) {
    std::ostringstream text;
    text << "(x=" << x << ", y=" << y << ", z=" << z << ")";
    return text.str();
}

} // namespace

void setInflowCommand(const std::string& value, OrvProcessor3D& processor) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, value, boost::algorithm::is_any_of(":"));
    if (pieces.size() != 2) {
        std::cerr << "Wrong number of arguments in command SET_NSSC: " << pieces.size() << std::endl;
        return;
    }
    uint64_t substrate = readCount(pieces[0]);
    if (substrate == 0 || substrate > processor.nsCount || substrate > processor.nsInflow.size()) {
        // Ended with a line end so that the next message starts a line of its own.
        std::cerr << "Warning! No such nonspecific substrate: " << substrate << std::endl;
        return;
    }
    float& inflow = processor.nsInflow[substrate - 1];
    float old = inflow;
    inflow = readFloat(pieces[1]);
    std::ostringstream event;
    event << "NON SPECIFIC SUBSTRATE concentration became " << inflow << " (was " << old << ")";
    processor.recordEvent(event.str());
}

void setFlowCommand(const std::string& value, OrvProcessor3D& processor) {
    std::string old = describeFlow(processor.flowX, processor.flowY, processor.flowZ);
    parseFlow(value, processor);
    processor.recordEvent("Flow became " + describeFlow(processor.flowX, processor.flowY, processor.flowZ) +
                          " (was " + old + ")");
}

void setMervaTolkashOptimumCommand(const std::string& value, OrvProcessor3D&) {
    Settings::MERVA_TOLKASH_X0 = readDouble(value);
    std::cerr << "SET_MERVA_TOLK_XOPT = " << Settings::MERVA_TOLKASH_X0 << std::endl;
}
