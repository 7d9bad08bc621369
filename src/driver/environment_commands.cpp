/*
 * Carries out the commands that change the inflow, the flow, a cell's buffer or one model
 * parameter in a running simulation. Each command cuts its text into pieces, checks how many there
 * are where it depends on that, and then writes to the processor or to a lattice cell. The two
 * buffer commands share findBufferTarget, which finds the cell and the substrate pieces and
 * reports why it could not. The inflow and flow commands also record an event with the old and new
 * values, so they take the old value before overwriting it.
 */
#include "driver/environment_commands.h"

#include "core/cell_coordinates.h"
#include "driver/environment_declarations.h"
#include "driver/orv_processor.h"
#include "core/value_parsers.h"
#include "population/gene_lists.h"
#include "space/environment.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> cut(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(separators));
    return pieces;
}

// The cell a BUFFER_ON / BUFFER_OFF value names, and the pieces of its
// substrate argument; null when the command cannot go on (it says why).
struct BufferTarget {
    Environment* cell = nullptr;
    std::vector<std::string> pieces;
};

BufferTarget findBufferTarget(const std::string& value, OrvProcessor3D& processor, const char* command,
                              std::size_t expectedPieces) {
    std::vector<std::string> arguments = cut(value, ";");
    // Too many arguments only cause the message, and the first two are still used. With fewer than
    // two there is no substrate argument to cut, so the search ends here.
    if (arguments.size() != 2) {
        std::cerr << "You must specify location in command " << command << "!" << std::endl;
        if (arguments.size() < 2) return {};
    }
    // Coordinates used when the first argument carries no LOCATION key. The key itself may be
    // written in any case and with blanks around it.
    CellCoordinates cell{0, 0, 0};
    std::size_t colon = arguments[0].find(':');
    if (colon != std::string::npos &&
        boost::algorithm::to_upper_copy(boost::algorithm::trim_copy(arguments[0].substr(0, colon))) == "LOCATION")
        parseCellCoordinates(boost::algorithm::trim_copy(arguments[0].substr(colon + 1)), processor.dimension, cell);
    BufferTarget target;
    target.pieces = cut(arguments[1], ":");
    // Callers index the pieces without a check of their own, so the count has to be exact:
    // "N:2:0.5" gives the three that BUFFER_ON needs, "N:2" the two for BUFFER_OFF.
    if (target.pieces.size() != expectedPieces) {
        std::cerr << "Wrong number of arguments in command " << command << ": " << target.pieces.size() << std::endl;
        return {};
    }
    // A processor whose lattice has not been built is treated like a location outside it: a
    // warning and no change.
    target.cell = processor.lattice ? processor.lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
    if (target.cell == nullptr)
        std::cerr << "Warning! No cell " << describeCell(cell) << " in the lattice for the " << command
                  << " instruction (nothing done)" << std::endl;
    return target;
}

std::string describeFlow(float x, float y, float z) {
    std::ostringstream text;
    text << "(x=" << x << ", y=" << y << ", z=" << z << ")";
    return text.str();
}

} // namespace

void setInflowCommand(const std::string& value, OrvProcessor3D& processor) {
    std::vector<std::string> pieces = cut(value, ":");
    if (pieces.size() != 2) {
        std::cerr << "Wrong number of arguments in command SET_NSSC: " << pieces.size() << std::endl;
        return;
    }
    uint64_t substrate = readCount(pieces[0]);
    // Zero is ruled out first because the number is unsigned and 0 - 1 would wrap to a huge index.
    // The test against the vector's size protects the access below.
    if (substrate == 0 || substrate > processor.nsCount || substrate > processor.nsInflow.size()) {
        // Ended with a line end so that the next message starts a line of its own.
        std::cerr << "Warning! No such nonspecific substrate: " << substrate << std::endl;
        return;
    }
    // A reference into the vector, so the assignment below changes the live inflow: "2:0.7" sets
    // nsInflow[1] to 0.7. The old value must therefore be copied first.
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

// The substrate argument is not trimmed after the cut at ";", so its kind has to follow the
// semicolon directly, as in "LOCATION:(1,2,3);N:2:0.5".
void bufferOnCommand(const std::string& value, OrvProcessor3D& processor) {
    BufferTarget target = findBufferTarget(value, processor, "BUFFER_ON", 3);
    if (target.cell == nullptr) return;
    // The kind is used as written: " N" is not "N" and selects the specific substrates.
    target.cell->setBuffer(target.pieces[0], countedFromZero(readInt(target.pieces[1])), readFloat(target.pieces[2]));
}

void bufferOffCommand(const std::string& value, OrvProcessor3D& processor) {
    BufferTarget target = findBufferTarget(value, processor, "BUFFER_OFF", 2);
    if (target.cell == nullptr) return;
    target.cell->deleteBuffer(target.pieces[0], countedFromZero(readInt(target.pieces[1])));
}

void setMervaTolkashOptimumCommand(const std::string& value, OrvProcessor3D& processor) {
    // Changes only x0 of this parameter group. The new value is echoed on the error stream and no
    // event is recorded.
    processor.parameters.mervaTolkash.x0 = readDouble(value);
    std::cerr << "SET_MERVA_TOLK_XOPT = " << processor.parameters.mervaTolkash.x0 << std::endl;
}
