/*
 * Runs a writing callback over all cells, in a plain loop or an OpenMP one, and settles failures
 * and exceptions afterwards in cell order.
 */
#include "history/cell_files.h"

#include <exception>
#include <optional>
#include <vector>

#include "history/statistics_file.h"

void writeCellFiles(std::size_t count, int threads, const std::function<void(std::size_t cell)>& write) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t cell = 0; cell < count; ++cell) write(cell);
        return;
    }
    std::vector<std::optional<UnwritableOutput>> failures(count);
    std::vector<std::exception_ptr> errors(count);
    const auto cells = static_cast<long long>(count);
#pragma omp parallel num_threads(threads)
    {
        // One hold per thread; taking from it after each cell files a failure under the cell that
        // met it.
        UnwritableHold hold;
#pragma omp for schedule(static)
        for (long long i = 0; i < cells; ++i) {
            const auto cell = static_cast<std::size_t>(i);
            try {
                write(cell);
            } catch (...) {
                // An exception must not leave the body of an OpenMP loop, so it is kept for the
                // loop below.
                errors[cell] = std::current_exception();
            }
            failures[cell] = hold.take();
        }
    }
    for (std::size_t cell = 0; cell < count; ++cell) {
        if (failures[cell]) recordUnwritable(failures[cell]->path, failures[cell]->reason);
        if (errors[cell]) std::rethrow_exception(errors[cell]);
    }
}
