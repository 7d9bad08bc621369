#pragma once

#include <vector>

#include "space/substrates_set.h"

// One cell of the lattice as its populations see it: the cell's own copy of
// the substrates, the demand the populations declare during a step and the
// cell volume.
//
// The metabolic step, the uptake, the substrate buffers and the community of
// the cell join this class with the cell step.
class Environment {
public:
    // The substrate set is copied; its volume becomes the cell volume.
    Environment(const SubstratesSet& substrates, float volume);

    // Add a population's demand element-wise. Entries beyond the cell's
    // substrate count are ignored.
    void addSSDemand(const std::vector<float>& demand);
    void addNSDemand(const std::vector<float>& demand);

    SubstratesSet& getSubstrates() { return substrates; }
    const SubstratesSet& getSubstrates() const { return substrates; }
    float getVolume() const { return volume; }

    SubstratesSet substrates;
    // One entry per specific / nonspecific substrate, summed over the
    // populations of the cell in the current step.
    std::vector<float> ssDemand;
    std::vector<float> nsDemand;
    float volume;
};
