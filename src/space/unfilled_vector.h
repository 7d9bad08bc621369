#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator whose vectors leave the elements that resize adds as they
// find them (default-initialised: unwritten for plain numbers and structs of
// them) instead of zeroing them. It suits the lattice step's large per-step
// lists, which the cells fill on the run's threads each in its own part: the
// memory is then first written by the thread that fills it, and no thread
// zeroes the whole list first on its own.
template <typename T>
class UnfilledAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() noexcept = default;
    template <typename U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// A list whose resize leaves new elements unwritten (see UnfilledAllocator):
// each must be written before it is read.
template <typename T>
using UnfilledVector = std::vector<T, UnfilledAllocator<T>>;
