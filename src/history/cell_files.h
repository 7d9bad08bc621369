#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "history/statistics_file.h"

// Writes the files of every cell, cell by cell, on up to `threads` threads.
// `write(cell)` is called once for every cell index below `count`, on any
// thread and in any order when there is more than one thread; it may only
// touch the files and state of its own cell. What the cells' files hold does
// not depend on the thread that writes them. A file that cannot be written is
// recorded for the run as a run on one thread would record it: the failures
// of each cell are held, then recorded in cell order. An exception thrown for
// a cell is thrown again after every cell is done, the first in cell order.
// One thread writes the cells in order, without a parallel region.
void writeCellFiles(std::size_t count, int threads, const std::function<void(std::size_t cell)>& write);

// Makes the two files of every cell at the start of a run on a thread of its
// own, while the cells are still being built and then while the first swap
// writes them. Creating files in one directory goes one file at a time
// whatever the threads, so this work is better done beside the rest than
// before it.
//
// A cell's files are made only once the cell is built (see built); all the
// population-size files first, then all the substrate dumps, in cell order,
// because the first swap writes them in that order. A writer waits for the
// file it is about to write with await. A file that cannot be made is held
// and given by finish as the failure the same start on one thread would have
// recorded first (there each cell makes its dump, then its sizes).
class CellFileStarter {
public:
    enum Kind { kPopulationSizes = 0, kSubstrateDump = 1 };
    // Makes (or empties) one file; a failure goes to recordUnwritable.
    using Make = std::function<void(Kind kind, std::size_t cell)>;

    // Starts the thread; throws std::system_error when there is none to
    // start.
    explicit CellFileStarter(Make make);
    // Waits for the thread (see finish), whatever it held.
    ~CellFileStarter();
    CellFileStarter(const CellFileStarter&) = delete;
    CellFileStarter& operator=(const CellFileStarter&) = delete;

    // The first `cells` cells are built.
    void built(std::size_t cells);
    // No more cells will be built.
    void allBuilt();
    // Returns once the file is made, or once it is known that it never will
    // be (its cell was not built).
    void await(Kind kind, std::size_t cell) const;
    // Waits until every built cell's files are made (allBuilt first, if that
    // was not said) and gives the failure to report, if any. An exception
    // thrown while making a file is thrown again here.
    std::optional<UnwritableOutput> finish();

private:
    void run();

    // Set in built_ by allBuilt.
    static constexpr std::size_t kAllBuilt = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);
    // Set in made_ at the end of a kind's pass.
    static constexpr std::size_t kPassDone = ~std::size_t(0);

    Make make_;
    std::atomic<std::size_t> built_{0};
    std::array<std::atomic<std::size_t>, 2> made_{};
    struct Failure {
        std::size_t cell;
        UnwritableOutput output;
    };
    std::array<std::optional<Failure>, 2> failures_;
    std::exception_ptr error_;
    std::thread thread_;
};
