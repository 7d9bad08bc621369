#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "space/unfilled_vector.h"

class Environment;

// The volume and substrate concentrations of every cell of the lattice as a
// lattice step reads them, end to end in cell order. Every cell reads its
// neighbours' substrates several times in a step (chemotaxis scores, flow,
// diffusion); reading them from one flat list instead of from each cell's
// own lists keeps the neighbours a short step away in memory. The lists are
// kept from step to step.
//
// Each cell takes its own place, so cells may be taken on any thread. A
// place has room for as many substrates as the most the cells held when the
// list was laid out; a cell with more is not taken, and the caller lays the
// list out afresh and takes every cell again.
class SubstrateSnapshot {
public:
    // Room for `cellCount` cells, each of up to the given numbers of
    // nonspecific and specific substrates (fewer than 2^32 - 1 nonspecific
    // ones); what was held is dropped.
    void layout(uint64_t cellCount, std::size_t nsRoom, std::size_t ssRoom);

    // Copies the cell's volume and concentrations into its place; false,
    // copying nothing, when its place has too little room.
    bool take(uint64_t flat, const Environment& cell);
    // Marks the place of a position that holds no cell; false when there is
    // no place for it.
    bool takeNone(uint64_t flat) {
        if (flat >= places_.size()) return false;
        places_[flat] = Place{0, kNone, 0};
        return true;
    }

    // Whether the cell at `flat` was taken (there was a cell).
    bool holds(uint64_t flat) const { return places_[flat].ns != kNone; }
    float volume(uint64_t flat) const { return places_[flat].volume; }
    std::span<const float> ns(uint64_t flat) const {
        return {values_.data() + flat * stride_, places_[flat].ns};
    }
    std::span<const float> ss(uint64_t flat) const {
        return {values_.data() + flat * stride_ + nsRoom_, places_[flat].ss};
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Place {
        float volume;
        uint32_t ns;
        uint32_t ss;
    };
    std::size_t nsRoom_ = 0;
    std::size_t ssRoom_ = 0;
    std::size_t stride_ = 0;
    UnfilledVector<Place> places_;
    UnfilledVector<float> values_;
};
