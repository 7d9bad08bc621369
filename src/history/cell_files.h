#pragma once

#include <cstddef>
#include <functional>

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
