#pragma once

#include <cstddef>
#include <vector>

// One allele value and the organisms (or the share of a population) that
// carry it.
struct AlleleWeight {
    float value;
    double weight;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(value, weight);
    }
};

using AlleleList = std::vector<AlleleWeight>;
// One list per gene index of a population at one step.
using StepSpectra = std::vector<AlleleList>;

// Adds `weight` to the first entry within the allele tolerance of `value`,
// or appends a new entry.
void addAlleleWeight(AlleleList& list, float value, double weight);
// The first entry within the allele tolerance of `value`, or null.
const AlleleWeight* findAllele(const AlleleList& list, float value);

// The spectra of one population (in one cell, or over the lattice) for the
// steps recorded since the last swap. Emptying keeps the storage of every
// step for reuse.
class SpectrumSeries {
public:
    // A new last step with `geneCount` empty lists.
    StepSpectra& appendStep(std::size_t geneCount);
    // Step `index`, created (with every missing earlier step) when it is not
    // held yet; it has at least `geneCount` lists.
    StepSpectra& stepAt(std::size_t index, std::size_t geneCount);
    std::size_t heldSteps() const { return held_; }
    const StepSpectra& step(std::size_t index) const { return steps_[index]; }
    void clear() { held_ = 0; }

    // Only the held steps: the storage beyond them is reused scratch.
    template <class Archive>
    void save(Archive& archive) const {
        archive(std::vector<StepSpectra>(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(held_)));
    }
    template <class Archive>
    void load(Archive& archive) {
        archive(steps_);
        held_ = steps_.size();
    }

private:
    std::vector<StepSpectra> steps_;
    std::size_t held_ = 0;
};
