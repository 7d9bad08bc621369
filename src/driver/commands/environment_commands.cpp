/*
 * Carries out the script commands that change inflow, flow, buffers and one model parameter while
 * the model runs. The inflow and flow commands write to the processor's run parameters and record
 * an event with the old and new values. The buffer commands share one reader that yields a cell
 * and the cut substrate argument, and then call the cell itself. Mistakes in the form of a command
 * are reported on the error stream and leave the model as it was.
 */
#include "driver/commands/environment_commands.h"

#include "core/cell_coordinates.h"
#include "driver/commands/argument_list.h"
#include "driver/environment_declarations.h"
#include "driver/orv_processor.h"
#include "core/value_parsers.h"
#include "population/gene_lists.h"
#include "space/environment.h"
#include "space/model_context.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Adjacent separators are not merged: "2:" gives two pieces, the second one empty. The callers'
// counts therefore include empty pieces.
std::vector<std::string> cut(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, text, boost::algorithm::is_any_of(separators));
    return pieces;
}

// The cell a BUFFER_ON / BUFFER_OFF value names, and the pieces of its
// substrate argument; null when the command cannot go on (it says why). The
// list has two items: the location (the cell stays (1,1,1) without one) and
// the substrate, cut at every ":" and used as written.
struct BufferTarget {
    Environment* cell = nullptr;
    std::vector<std::string> pieces;
};

// A null cell in the result covers both a refused list and a cell that is not in the lattice. When
// the cell is set, the pieces number exactly `expectedPieces`, so callers may index them without a
// check.
BufferTarget findBufferTarget(const std::string& value, const ModelContext& context, const char* command,
                              std::size_t expectedPieces) {
    const ArgumentRules rules{
        .command = command,
        .warnUnknown = false,
        .unlocated = ArgumentRules::Unlocated::Optional,
        .keepEmptyItems = true,
        .exactItems = 2,
    };
    BufferTarget target;
    CellCoordinates cell{0, 0, 0};
    // With two items required and empty ones kept, position 1 always reaches this reader, even
    // when blank, and its piece count is checked there. An item at position 0 that is no location
    // is passed over, and so are items after the second.
    const bool read = readArguments(value, rules, context.dimension, nullptr, cell, [&](const ArgumentItem& item) {
        if (item.position != 1) return ItemOutcome::Read;
        // The whole text is cut, not the value, because the value starts after the first colon and
        // would lose the kind. For "N:2:0.5" the pieces are "N", "2" and "0.5".
        target.pieces = cut(item.text, ":");
        if (target.pieces.size() == expectedPieces) return ItemOutcome::Read;
        std::cerr << "Wrong number of arguments in command " << command << ": " << target.pieces.size() << std::endl;
        return ItemOutcome::Refused;
    });
    if (!read) return {};
    target.cell = commandCell(context, cell, command);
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
    // Substrates are numbered from 1 in the script. Zero has to be refused, since the unsigned
    // subtraction below would wrap around to a huge index.
    uint64_t substrate = readCount(pieces[0]);
    if (substrate == 0 || substrate > processor.declarations.nsCount ||
        substrate > processor.runParameters.nsInflow.size()) {
        // Ended with a line end so that the next message starts a line of its own.
        std::cerr << "Warning! No such nonspecific substrate: " << substrate << std::endl;
        return;
    }
    // A reference into the run parameters, so the assignment below changes the model; the old
    // value must be copied first. With "2:0.5" the entry at index 1 becomes 0.5.
    float& inflow = processor.runParameters.nsInflow[substrate - 1];
    float old = inflow;
    inflow = static_cast<float>(requireAmount(readFloat(pieces[1]), "the inflow concentration"));
    std::ostringstream event;
    event << "NON SPECIFIC SUBSTRATE concentration became " << inflow << " (was " << old << ")";
    processor.recordEvent(event.str());
}

void setFlowCommand(const std::string& value, OrvProcessor3D& processor) {
    // The text is made before parsing, because parseFlow overwrites the values it describes.
    std::string old =
        describeFlow(processor.runParameters.flowX, processor.runParameters.flowY, processor.runParameters.flowZ);
    parseFlow(value, processor);
    processor.recordEvent(
        "Flow became " +
        describeFlow(processor.runParameters.flowX, processor.runParameters.flowY, processor.runParameters.flowZ) +
        " (was " + old + ")");
}

void runBufferOn(const std::string& value, const ModelContext& context) {
    BufferTarget target = findBufferTarget(value, context, "BUFFER_ON", 3);
    // The numbers in the pieces are read only after this test, so they are not looked at when
    // there is no cell.
    if (target.cell == nullptr) return;
    // The kind is used as written: " N" is not "N" and selects the specific substrates.
    target.cell->setBuffer(target.pieces[0], countedFromZero(readInt(target.pieces[1])), static_cast<float>(requireAmount(readFloat(target.pieces[2]), "the buffered concentration")));
}

void runBufferOff(const std::string& value, const ModelContext& context) {
    BufferTarget target = findBufferTarget(value, context, "BUFFER_OFF", 2);
    if (target.cell == nullptr) return;
    target.cell->deleteBuffer(target.pieces[0], countedFromZero(readInt(target.pieces[1])));
}

void setMervaTolkashOptimumCommand(const std::string& value, OrvProcessor3D& processor) {
    // The value is checked before it is stored. The change is printed on the error stream, and no
    // event is recorded here.
    processor.parameters.mervaTolkash.x0 = requireFinite(readDouble(value), "MERVA_TOLKASH_X0");
    std::cerr << "SET_MERVA_TOLK_XOPT = " << processor.parameters.mervaTolkash.x0 << std::endl;
}
