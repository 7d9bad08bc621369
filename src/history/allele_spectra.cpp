#include "history/allele_spectra.h"

#include <cmath>

#include "population/genotype.h"

const AlleleWeight* findAllele(const AlleleList& list, float value) {
    for (const AlleleWeight& entry : list) {
        if (std::fabs(entry.value - value) < kSameAlleleTolerance) return &entry;
    }
    return nullptr;
}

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
    for (AlleleList& list : step) list.clear();
}

} // namespace

StepSpectra& SpectrumSeries::appendStep(std::size_t geneCount) {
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
