#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Room for `extra` more values, growing by a quarter rather than doubling:
// what the history holds is kept for a whole swap period in every cell, and
// doubling would leave up to half of it unused.
template <class T>
void reserveByQuarter(std::vector<T>& list, std::size_t extra) {
    const std::size_t needed = list.size() + extra;
    if (needed <= list.capacity()) return;
    list.reserve(std::max(needed, list.capacity() + list.capacity() / 4 + 4));
}
