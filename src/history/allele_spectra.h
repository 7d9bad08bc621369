#pragma once

#include <cstddef>
#include <cstdint>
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
    // Gene `geneIndex` of step `index`; empty beyond the step's genes.
    // `scratch` is not used: the list is held as it is.
    const AlleleList& gene(std::size_t index, std::size_t geneIndex, AlleleList& scratch) const;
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

// The spectra of one population of one cell for the steps recorded since the
// last swap, held compactly: a cell keeps them for a whole swap period. The
// allele values of a population rarely change from one step to the next, so
// the values (the layout: genes and their values in list order) are kept once
// for a run of steps that share them, and each step adds only its weights.
// The weights are shares of the population that the concentration tables
// print with a few significant digits: each is held in single precision,
// chosen to print exactly as the share does, unless some share of the
// series cannot be (then all are held as they were given). A held step
// reads back with the values appended and with weights that print alike.
class CellSpectrumSeries {
public:
    void append(const StepSpectra& step);
    std::size_t heldSteps() const { return held_; }
    // Gene `geneIndex` of step `index`, written into `scratch`; empty beyond
    // the step's genes.
    const AlleleList& gene(std::size_t index, std::size_t geneIndex, AlleleList& scratch) const;
    // Empties the series, keeping its storage.
    void clear();

    template <class Archive>
    void serialize(Archive& archive) {
        archive(runs_, ends_, values_, narrowWeights_, wideWeights_, wide_, held_);
    }

private:
    // Steps from firstStep on, up to the next run, share one layout: their
    // genes are ends_[firstEnd, firstEnd + genes), where the values of each
    // gene end in values_ counted from firstValue; each step holds
    // `entries` weights, the run's steps end to end from firstWeight.
    struct Run {
        uint32_t firstStep;
        uint32_t firstEnd;
        uint32_t genes;
        uint32_t firstValue;
        uint32_t entries;
        uint32_t firstWeight;

        template <class Archive>
        void serialize(Archive& archive) {
            archive(firstStep, firstEnd, genes, firstValue, entries, firstWeight);
        }
    };
    bool sameAsLastRun(const StepSpectra& step) const;
    void appendWeight(double share);
    std::size_t weightCount() const { return wide_ ? wideWeights_.size() : narrowWeights_.size(); }

    std::vector<Run> runs_;
    std::vector<uint32_t> ends_;
    std::vector<float> values_;
    // The weights, in single precision until wide_ is set.
    std::vector<float> narrowWeights_;
    std::vector<double> wideWeights_;
    bool wide_ = false;
    std::size_t held_ = 0;
};
