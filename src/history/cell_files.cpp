#include "history/cell_files.h"

#include <exception>
#include <optional>
#include <utility>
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

namespace {

// Waiters are woken once per this many cells rather than at every one.
constexpr std::size_t kNotifyEvery = 64;

} // namespace

CellFileStarter::CellFileStarter(Make make) : make_(std::move(make)) { thread_ = std::thread([this] { run(); }); }

CellFileStarter::~CellFileStarter() {
    try {
        finish();
    } catch (...) {
        // The run is ending already; what it reports is decided elsewhere.
    }
}

void CellFileStarter::built(std::size_t cells) {
    built_.store(cells, std::memory_order_release);
    if (cells % kNotifyEvery == 0) built_.notify_all();
}

void CellFileStarter::allBuilt() {
    built_.fetch_or(kAllBuilt, std::memory_order_acq_rel);
    built_.notify_all();
}

void CellFileStarter::await(Kind kind, std::size_t cell) const {
    const std::atomic<std::size_t>& made = made_[kind];
    for (std::size_t now = made.load(std::memory_order_acquire); now <= cell;
         now = made.load(std::memory_order_acquire))
        made.wait(now, std::memory_order_acquire);
}

std::optional<UnwritableOutput> CellFileStarter::finish() {
    if (thread_.joinable()) {
        allBuilt();
        thread_.join();
    }
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    const std::optional<Failure>& sizes = failures_[kPopulationSizes];
    const std::optional<Failure>& dump = failures_[kSubstrateDump];
    // One thread makes a cell's dump before its sizes.
    if (dump && (!sizes || dump->cell <= sizes->cell)) return dump->output;
    if (sizes) return sizes->output;
    return std::nullopt;
}

void CellFileStarter::run() {
    UnwritableHold hold;
    for (const Kind kind : {kPopulationSizes, kSubstrateDump}) {
        std::atomic<std::size_t>& made = made_[kind];
        for (std::size_t cell = 0;; ++cell) {
            std::size_t built = built_.load(std::memory_order_acquire);
            while ((built & ~kAllBuilt) <= cell && (built & kAllBuilt) == 0) {
                built_.wait(built, std::memory_order_acquire);
                built = built_.load(std::memory_order_acquire);
            }
            if ((built & ~kAllBuilt) <= cell) break;
            if (!error_) {
                try {
                    make_(kind, cell);
                } catch (...) {
                    error_ = std::current_exception();
                }
            }
            if (std::optional<UnwritableOutput> failed = hold.take(); failed && !failures_[kind])
                failures_[kind] = Failure{cell, std::move(*failed)};
            made.store(cell + 1, std::memory_order_release);
            if ((cell + 1) % kNotifyEvery == 0) made.notify_all();
        }
        made.store(kPassDone, std::memory_order_release);
        made.notify_all();
    }
}
