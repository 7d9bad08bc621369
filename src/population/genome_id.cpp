/*
 * Orders and prints genome identifiers. The ordering compares tuples of references field by field,
 * so the first differing integer decides, and toString reuses the stream operator so both give the
 * same text.
 */
#include "population/genome_id.h"

#include <sstream>
#include <tuple>

namespace {

auto integers(const GenomeID& id) {
    // These are references into `id`, so the result must not outlive it.
    return std::tie(id.trophicStrategyId, id.synthesisStrategyId, id.nMask, id.sMask, id.pMask, id.iMask, id.vMask,
                    id.chMask);
}

} // namespace


std::strong_ordering operator<=>(const GenomeID& a, const GenomeID& b) { return integers(a) <=> integers(b); }

std::string GenomeID::toString() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const GenomeID& id) {
    return out << "[ts " << id.trophicStrategyId << "]\t[ss " << id.synthesisStrategyId << "]\t[n " << id.nMask
               << "]\t[c " << id.sMask << "]\t[d " << id.pMask << "]\t[i " << id.iMask << "]\t[v " << id.vMask
               << "]\t[ch " << id.chMask << "]";
}
