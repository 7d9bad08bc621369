#include "space/environment.h"

#include <algorithm>
#include <cstddef>

namespace {

void addElementwise(std::vector<float>& total, const std::vector<float>& demand) {
    const std::size_t count = std::min(total.size(), demand.size());
    for (std::size_t i = 0; i < count; ++i) total[i] += demand[i];
}

std::size_t countOf(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

} // namespace

Environment::Environment(const SubstratesSet& cellSubstrates, float cellVolume)
    : substrates(cellSubstrates), ssDemand(countOf(cellSubstrates.ssCount), 0.0f),
      nsDemand(countOf(cellSubstrates.nsCount), 0.0f), volume(cellVolume) {
    substrates.volume = cellVolume;
}

void Environment::addSSDemand(const std::vector<float>& demand) { addElementwise(ssDemand, demand); }

void Environment::addNSDemand(const std::vector<float>& demand) { addElementwise(nsDemand, demand); }
