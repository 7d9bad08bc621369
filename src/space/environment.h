#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "space/substrates_set.h"

class Community;
class InfectedPolymorphPopulation;

// One cell of the lattice: its own copy of the substrates, the community of
// populations living in it, the demand the populations declare during a step,
// the substrates held at a fixed concentration (buffers) and the cell volume.
//
// The cell owns its community and is its populations' environment, so it
// stays where it was built: it can be neither copied nor moved.
class Environment {
public:
    // Takes the community (not null) and becomes the environment of every
    // population in it. The substrate set is copied; its volume becomes the cell volume.
    Environment(std::unique_ptr<Community> community, const SubstratesSet& substrates, float volume);
    // A cell with an empty community of populations reading `parameters`.
    Environment(const ModelParameters& parameters, const SubstratesSet& substrates, float volume);
    ~Environment();

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Add a population's demand element-wise. Entries beyond the cell's
    // substrate count are ignored.
    void addSSDemand(std::span<const float> demand);
    void addNSDemand(std::span<const float> demand);

    // One metabolic step in iteration `step`: demand, uptake, release and
    // synthesis, growth of the community (counted in `growth`, which lives as
    // long as the run), infection. Returns the infected populations that
    // appeared in the cell during the step (valid until the next step).
    const std::vector<InfectedPolymorphPopulation*>& step(int step, GrowthContext& growth);

    // Shares the substrates out to the populations in proportion to their
    // demand, all served from the concentrations at the start, then removes
    // what they took and clears the demand.
    void uptake();

    // kind "N" (exactly) selects the nonspecific substrates, anything else
    // the specific ones. An index outside the substrates is reported.
    void setBuffer(const std::string& kind, int index, float value);
    void deleteBuffer(const std::string& kind, int index);
    // Puts every buffered substrate back to its held concentration.
    void applyBuffers();

    SubstratesSet& getSubstrates() { return substrates; }
    const SubstratesSet& getSubstrates() const { return substrates; }
    // The cell volume, which the substrate set holds.
    float getVolume() const { return substrates.volume; }
    Community& getCommunity() { return *community; }
    const Community& getCommunity() const { return *community; }

    // The concentrations, buffers and community, for a checkpoint (the
    // substrates' names and the volume come from the script).
    void save(CheckpointWriter& archive, const std::function<int64_t(const Environment*)>& cellNumber) const;
    void load(CheckpointReader& archive, const std::function<Environment*(int64_t)>& cellAt);

    std::unique_ptr<Community> community;
    SubstratesSet substrates;
    // One entry per nonspecific / specific substrate, summed over the
    // populations of the cell in the current step; zero between steps.
    std::span<float> nsDemand() { return {demand_.data(), nsDemandCount()}; }
    std::span<const float> nsDemand() const { return {demand_.data(), nsDemandCount()}; }
    std::span<float> ssDemand() { return std::span<float>(demand_).subspan(nsDemandCount()); }
    std::span<const float> ssDemand() const { return std::span<const float>(demand_).subspan(nsDemandCount()); }

private:
    // Both demand lists in one, the nonspecific substrates' first: every
    // cell holds them, and one list costs one allocation. Its parts are as
    // long as the substrate counts say.
    std::vector<float> demand_;
    std::size_t nsDemandCount() const { return substrates.nsCount > 0 ? std::size_t(substrates.nsCount) : 0; }

    // Substrate index -> concentration held fixed. Few cells hold any, so
    // the maps are made with the first.
    struct Buffers {
        std::map<int, float> ss;
        std::map<int, float> ns;
    };
    std::unique_ptr<Buffers> buffers_;
};
