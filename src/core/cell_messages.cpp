#include "core/cell_messages.h"

#include <iostream>
#include <sstream>

namespace {

// One pair of buffers per thread, kept for the thread's life, so that a cell
// step that writes nothing costs nothing.
struct Held {
    std::ostringstream warnings;
    std::ostringstream notes;
    bool collecting = false;
};

thread_local Held held;

std::string take(std::ostringstream& stream) {
    if (stream.tellp() <= 0) return {};
    std::string text = stream.str();
    stream.str({});
    return text;
}

} // namespace

std::ostream& CellMessages::warnings() { return held.collecting ? held.warnings : std::cerr; }

std::ostream& CellMessages::notes() { return held.collecting ? held.notes : std::cout; }

CellMessages::Collector::Collector() { held.collecting = true; }

CellMessages::Collector::~Collector() { held.collecting = false; }

std::string CellMessages::Collector::takeWarnings() { return take(held.warnings); }

std::string CellMessages::Collector::takeNotes() { return take(held.notes); }
