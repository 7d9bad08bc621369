#include "space/substrate_snapshot.h"

#include "space/environment.h"

void SubstrateSnapshot::layout(uint64_t cellCount, std::size_t nsRoom, std::size_t ssRoom) {
    nsRoom_ = nsRoom;
    ssRoom_ = ssRoom;
    stride_ = nsRoom + ssRoom;
    places_.resize(cellCount);
    values_.resize(cellCount * stride_);
}

bool SubstrateSnapshot::take(uint64_t flat, const Environment& cell) {
    const std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    const std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    if (flat >= places_.size() || ns.size() > nsRoom_ || ss.size() > ssRoom_) return false;
    float* at = values_.data() + flat * stride_;
    for (std::size_t k = 0; k < ns.size(); ++k) at[k] = ns[k];
    for (std::size_t k = 0; k < ss.size(); ++k) at[nsRoom_ + k] = ss[k];
    places_[flat] = Place{cell.getVolume(), static_cast<uint32_t>(ns.size()), static_cast<uint32_t>(ss.size())};
    return true;
}
