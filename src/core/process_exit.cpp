#include "core/process_exit.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace {

// Storage that nothing destroys, so the pointers stay there until the very
// end, after every other static object has gone. The places are atomic so
// that the compiler keeps writes that nothing in the program reads.
constexpr std::size_t kPlaces = 8;
std::array<std::atomic<const void*>, kPlaces> kept{};
std::atomic<std::size_t> keptCount{0};

} // namespace

bool keepUntilExit(const void* object) {
    const std::size_t place = keptCount.fetch_add(1, std::memory_order_relaxed);
    if (place >= kPlaces) {
        keptCount.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    kept[place].store(object, std::memory_order_relaxed);
    return true;
}
