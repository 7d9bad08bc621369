#pragma once

#include <cstddef>
#include <new>
#include <vector>

// An allocator whose blocks start and end on a boundary of kLineBytes, so
// that no other block shares a cache line with them. For the small working
// lists each thread writes over and over: in a block from the general heap,
// the line holding their first or last elements may also hold data that
// another thread is writing, and the two threads' caches then take that
// line from each other at every write. 128 bytes covers processors that
// fetch cache lines in pairs.
inline constexpr std::size_t kLineBytes = 128;

template <typename T>
class LineAllocator {
public:
    using value_type = T;

    LineAllocator() noexcept = default;
    template <typename U>
    LineAllocator(const LineAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(::operator new(wholeLines(count), std::align_val_t{kLineBytes}));
    }
    void deallocate(T* block, std::size_t) noexcept { ::operator delete(block, std::align_val_t{kLineBytes}); }

    template <typename U>
    bool operator==(const LineAllocator<U>&) const noexcept {
        return true;
    }

private:
    static std::size_t wholeLines(std::size_t count) {
        return (count * sizeof(T) + kLineBytes - 1) / kLineBytes * kLineBytes;
    }
};

// A list whose storage has its cache lines to itself (see LineAllocator).
template <typename T>
using LineVector = std::vector<T, LineAllocator<T>>;
