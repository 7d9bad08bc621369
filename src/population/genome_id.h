#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

// Says what kind of population a genome belongs to: its trophic and synthesis
// strategies (registry positions, -1 when unknown) and, per gene group, a mask
// with bit `number` set for every gene it holds. Populations of one cell with
// equal identifiers are the same kind and get merged.
//
// Equality and ordering look at the eight integers, in field order. The
// identifier is copied with every population and genome and used as a map
// key, so it holds nothing else.
struct GenomeID {
    int32_t trophicStrategyId = 0;
    int32_t synthesisStrategyId = 0;
    int32_t nMask = 0;
    int32_t sMask = 0;
    int32_t pMask = 0;
    int32_t iMask = 0;
    // 0 in every genome; an infected population keeps its phage genes here.
    int32_t vMask = 0;
    int32_t chMask = 0;

    friend bool operator==(const GenomeID& a, const GenomeID& b) {
        return a.trophicStrategyId == b.trophicStrategyId && a.synthesisStrategyId == b.synthesisStrategyId &&
               a.nMask == b.nMask && a.sMask == b.sMask && a.pMask == b.pMask && a.iMask == b.iMask &&
               a.vMask == b.vMask && a.chMask == b.chMask;
    }
    friend std::strong_ordering operator<=>(const GenomeID& a, const GenomeID& b);

    // "[ts 1]\t[ss 0]\t[n 3]\t..." as shown in community diagnostics.
    std::string toString() const;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(trophicStrategyId, synthesisStrategyId, nMask, sMask, pMask, iMask, vMask, chMask);
    }
};

std::ostream& operator<<(std::ostream& out, const GenomeID& id);
