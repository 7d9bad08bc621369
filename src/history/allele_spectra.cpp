/*
 * Stores, step by step, which allele values each gene has and with what weight. SpectrumSeries
 * keeps whole lists and reuses their storage. CellSpectrumSeries packs them: successive steps with
 * the same values share one run, and only their weights are added, in flat arrays. Its gene()
 * rebuilds a list from offsets that append() wrote, so the two must change together.
 */
#include "history/allele_spectra.h"

#include <algorithm>
#include <cmath>

#include "history/concentration_table.h"
#include "history/quarter_growth.h"
#include "population/genotype.h"

const AlleleWeight* findAllele(const AlleleList& list, float value) {
    for (const AlleleWeight& entry : list) {
        if (std::fabs(entry.value - value) < kSameAlleleTolerance) return &entry;
    }
    return nullptr;
}

// A match keeps the value of the entry already there, so the first value seen stands for all that
// fall within the tolerance of it.
void addAlleleWeight(AlleleList& list, float value, double weight) {
    for (AlleleWeight& entry : list) {
        if (std::fabs(entry.value - value) < kSameAlleleTolerance) {
            entry.weight += weight;
            return;
        }
    }
    list.push_back({value, weight});
}

namespace {

void resetStep(StepSpectra& step, std::size_t geneCount) {
    step.resize(geneCount);
    // Clearing the inner lists rather than the step keeps their capacity for reuse.
    for (AlleleList& list : step) list.clear();
}

} // namespace

StepSpectra& SpectrumSeries::appendStep(std::size_t geneCount) {
    // Steps at held_ and beyond are spare storage, so a new one is made only when none is left.
    if (held_ == steps_.size()) steps_.emplace_back();
    StepSpectra& step = steps_[held_++];
    resetStep(step, geneCount);
    return step;
}

StepSpectra& SpectrumSeries::stepAt(std::size_t index, std::size_t geneCount) {
    while (held_ <= index) appendStep(geneCount);
    StepSpectra& step = steps_[index];
    if (step.size() < geneCount) step.resize(geneCount);
    return step;
}

const AlleleList& SpectrumSeries::gene(std::size_t index, std::size_t geneIndex, AlleleList&) const {
    static const AlleleList none;
    if (index >= held_) return none;
    const StepSpectra& spectra = steps_[index];
    return geneIndex < spectra.size() ? spectra[geneIndex] : none;
}

// Compares order and exact values, without the tolerance, because a run stores its values once for
// all its steps. Weights play no part.
bool CellSpectrumSeries::sameAsLastRun(const StepSpectra& step) const {
    if (runs_.empty()) return false;
    const Run& run = runs_.back();
    if (run.genes != step.size()) return false;
    uint32_t begin = run.firstValue;
    for (std::size_t g = 0; g < step.size(); ++g) {
        // The ends accumulate within a run: genes with 2 and 3 values store 2 and 5.
        const uint32_t end = run.firstValue + ends_[run.firstEnd + g];
        if (end - begin != step[g].size()) return false;
        for (const AlleleWeight& entry : step[g]) {
            if (values_[begin++] != entry.value) return false;
        }
    }
    return true;
}

void CellSpectrumSeries::append(const StepSpectra& step) {
    if (!sameAsLastRun(step)) {
        reserveByQuarter(runs_, 1);
        reserveByQuarter(ends_, step.size());
        Run run{static_cast<uint32_t>(held_), static_cast<uint32_t>(ends_.size()), static_cast<uint32_t>(step.size()),
                static_cast<uint32_t>(values_.size()), 0, static_cast<uint32_t>(weightCount())};
        for (const AlleleList& list : step) {
            reserveByQuarter(values_, list.size());
            for (const AlleleWeight& entry : list) values_.push_back(entry.value);
            run.entries += static_cast<uint32_t>(list.size());
            ends_.push_back(run.entries);
        }
        runs_.push_back(run);
    }
    // Weights are added for every step, also when the run was reused, because gene() counts on a
    // full set per step.
    for (const AlleleList& list : step) {
        for (const AlleleWeight& entry : list) appendWeight(entry.weight);
    }
    ++held_;
}

void CellSpectrumSeries::appendWeight(double share) {
    if (!wide_) {
        // The nearest float, or when a rounding boundary of the printed
        // digits lies between the two, its neighbour on the share's side.
        float narrow = static_cast<float>(share);
        if (!concentration_table::printsAlike(share, narrow))
            narrow = std::nextafter(narrow, share > narrow ? HUGE_VALF : -HUGE_VALF);
        if (concentration_table::printsAlike(share, narrow)) {
            reserveByQuarter(narrowWeights_, 1);
            narrowWeights_.push_back(narrow);
            return;
        }
        // One share that no float prints alike moves the whole series to doubles until clear().
        // The number of weights stays the same, so offsets in earlier runs remain valid.
        wideWeights_.assign(narrowWeights_.begin(), narrowWeights_.end());
        narrowWeights_.clear();
        wide_ = true;
    }
    reserveByQuarter(wideWeights_, 1);
    wideWeights_.push_back(share);
}

const AlleleList& CellSpectrumSeries::gene(std::size_t index, std::size_t geneIndex, AlleleList& scratch) const {
    scratch.clear();
    if (index >= held_) return scratch;
    // The last run that starts at or before the step.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                  [](std::size_t step, const Run& run) { return step < run.firstStep; });
    // Stepping back is valid because the first run starts at step 0 and the index is below held_.
    const Run& run = *(after - 1);
    if (geneIndex >= run.genes) return scratch;
    const uint32_t begin = geneIndex == 0 ? 0 : ends_[run.firstEnd + geneIndex - 1];
    const uint32_t end = ends_[run.firstEnd + geneIndex];
    // For a run starting at step 4 with 5 entries and first weight 20, step 6 begins at 20 + 2 * 5
    // = 30.
    const std::size_t weights = run.firstWeight + (index - run.firstStep) * run.entries;
    for (uint32_t k = begin; k < end; ++k) {
        const double weight = wide_ ? wideWeights_[weights + k] : double(narrowWeights_[weights + k]);
        scratch.push_back({values_[run.firstValue + k], weight});
    }
    return scratch;
}

void CellSpectrumSeries::clear() {
    runs_.clear();
    ends_.clear();
    values_.clear();
    narrowWeights_.clear();
    wideWeights_.clear();
    wide_ = false;
    held_ = 0;
}
