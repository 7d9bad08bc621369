#pragma once

#include <ostream>
#include <string>

// Where the model writes the warnings and notes of a cell's step. Cells that
// step at the same time on several threads must not write into the error
// stream (or standard output) as they go: the order of their lines would
// follow the threads. While a Collector lives, the calling thread's lines are
// held instead, and the owner writes them out later in cell order.
class CellMessages {
public:
    // The error stream, or the calling thread's held warnings.
    static std::ostream& warnings();
    // Standard output, or the calling thread's held notes.
    static std::ostream& notes();

    class Collector {
    public:
        Collector();
        ~Collector();
        Collector(const Collector&) = delete;
        Collector& operator=(const Collector&) = delete;
        // What was held since the last call, emptied; empty without an
        // allocation when nothing was written.
        std::string takeWarnings();
        std::string takeNotes();
    };
};
