#include "space/environment.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

#include "population/community.h"
#include "population/polymorph_population.h"

namespace {

void addElementwise(std::span<float> total, std::span<const float> demand) {
    const std::size_t count = std::min(total.size(), demand.size());
    for (std::size_t i = 0; i < count; ++i) total[i] += demand[i];
}

// A negative count converted directly to size_t would become a huge vector length, so it is
// treated as zero.
std::size_t countOf(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

constexpr float kNegligible = 1e-10f;

// What one population takes of one substrate: it is offered its share of the
// molecules present and keeps what its capacity allows.
template <typename Take>
void serve(std::span<const float> demand, const std::vector<float>& concentration, float scale,
           std::vector<double>& total, Take take) {
    const std::size_t count = std::min(demand.size(), concentration.size());
    for (std::size_t e = 0; e < count; ++e) {
        if (!(demand[e] >= kNegligible)) continue;
        const float volumeShare = scale * kVolumeUnitFactor * demand[e];
        const double offered = double(volumeShare) * kAvogadro * double(concentration[e]);
        total[e] += take(static_cast<int>(e), offered);
    }
}

} // namespace

Environment::Environment(std::unique_ptr<Community> cellCommunity, const SubstratesSet& cellSubstrates,
                         float cellVolume)
    : community(std::move(cellCommunity)),
      substrates(cellSubstrates),
      demand_(countOf(cellSubstrates.nsCount) + countOf(cellSubstrates.ssCount), 0.0f) {
    substrates.volume = cellVolume;
    community->setEnvironment(this);
}

Environment::Environment(const ModelParameters& parameters, const SubstratesSet& cellSubstrates, float cellVolume)
    : Environment(std::make_unique<Community>(parameters), cellSubstrates, cellVolume) {}

// Defined here because destroying the owned community needs its complete type.
Environment::~Environment() = default;

void Environment::addSSDemand(std::span<const float> demand) { addElementwise(ssDemand(), demand); }

void Environment::addNSDemand(std::span<const float> demand) { addElementwise(nsDemand(), demand); }

const std::vector<InfectedPolymorphPopulation*>& Environment::step(int step, GrowthContext& growth) {
    const std::vector<PolymorphPopulation*>& populations = community->getPopulations();
    prefetchPopulations(populations);
    for (PolymorphPopulation* population : populations) population->registerDemand();
    uptake();
    for (PolymorphPopulation* population : populations) population->releaseProducts();
    community->growAll(community->getTotalSize(), step, growth);
    return community->infect();
}

void Environment::uptake() {
    // When the consumers of the first nonspecific substrate together fill the
    // cell, everybody's access is scaled so that they share exactly the cell
    // volume. Without nonspecific substrates, or without any demand for the
    // first one, nothing is scaled.
    const std::span<float> nsDemanded = nsDemand();
    const std::span<float> ssDemanded = ssDemand();
    float scale = 1;
    if (!nsDemanded.empty()) {
        const float d0 = nsDemanded[0];
        const float volume = getVolume();
        if (d0 > 0 && d0 >= volume - kNegligible) scale = volume / d0;
    }

    // Molecules taken, per substrate: kept by each thread from one cell to
    // the next rather than by every cell.
    thread_local std::vector<double> ssTaken;
    thread_local std::vector<double> nsTaken;
    ssTaken.assign(ssDemanded.size(), 0.0);
    nsTaken.assign(nsDemanded.size(), 0.0);
    for (PolymorphPopulation* population : community->getPopulations()) {
        serve(population->getSSDemand(), substrates.ssConcentration, scale, ssTaken,
              [population](int e, double offered) { return population->takeSS(e, offered); });
        serve(population->getNSDemand(), substrates.nsConcentration, scale, nsTaken,
              [population](int e, double offered) { return population->takeNS(e, offered); });
    }

    for (std::size_t i = 0; i < ssTaken.size(); ++i) {
        substrates.takeSSMolecules(static_cast<int>(i), ssTaken[i]);
        ssDemanded[i] = 0;
    }
    for (std::size_t i = 0; i < nsTaken.size(); ++i) {
        substrates.takeNSMolecules(static_cast<int>(i), nsTaken[i]);
        nsDemanded[i] = 0;
    }
}

void Environment::setBuffer(const std::string& kind, int index, float value) {
    const bool nonspecific = kind == "N";
    const int count = nonspecific ? substrates.nsCount : substrates.ssCount;
    if (index < 0 || index >= count) {
        std::cerr << "Environment::setBuffer : non correct number of substrate: " << (nonspecific ? "N" : "S")
                  << index << std::endl;
        return;
    }
    if (!buffers_) buffers_ = std::make_unique<Buffers>();
    (nonspecific ? buffers_->ns : buffers_->ss)[index] = value;
}

void Environment::deleteBuffer(const std::string& kind, int index) {
    const bool nonspecific = kind == "N";
    const int count = nonspecific ? substrates.nsCount : substrates.ssCount;
    if (index < 0 || index >= count) {
        std::cerr << "Environment::deleteBuffer : non correct number of substrate: " << (nonspecific ? "N" : "S")
                  << index << std::endl;
        return;
    }
    if (buffers_) (nonspecific ? buffers_->ns : buffers_->ss).erase(index);
}

void Environment::applyBuffers() {
    if (!buffers_) return;
    for (const auto& [index, value] : buffers_->ss) substrates.ssConcentration[index] = value;
    for (const auto& [index, value] : buffers_->ns) substrates.nsConcentration[index] = value;
}

void Environment::save(CheckpointWriter& archive,
                       const std::function<int64_t(const Environment*)>& cellNumber) const {
    const Buffers none;
    const Buffers& buffers = buffers_ ? *buffers_ : none;
    const std::span<const float> ss = ssDemand();
    const std::span<const float> ns = nsDemand();
    archive(substrates.nsConcentration, substrates.ssConcentration, buffers.ss, buffers.ns,
            std::vector<float>(ss.begin(), ss.end()), std::vector<float>(ns.begin(), ns.end()));
    community->save(archive, cellNumber);
}

void Environment::load(CheckpointReader& archive, const std::function<Environment*(int64_t)>& cellAt) {
    auto buffers = std::make_unique<Buffers>();
    std::vector<float> ss;
    std::vector<float> ns;
    archive(substrates.nsConcentration, substrates.ssConcentration, buffers->ss, buffers->ns, ss, ns);
    if (ns.size() != countOf(substrates.nsCount) || ss.size() != countOf(substrates.ssCount))
        throw cereal::Exception("a cell's demand lists do not fit its substrates");
    demand_ = std::move(ns);
    demand_.insert(demand_.end(), ss.begin(), ss.end());
    buffers_ = buffers->ss.empty() && buffers->ns.empty() ? nullptr : std::move(buffers);
    community->load(archive, cellAt);
}
