/*
 * Computes a new amount of organisms from uptake, landscape height, outflow and death, and writes
 * files when a landscape is first used or certain events occur. State is held per population
 * index, taken from growth_: increase finds the entry through currentState or creates it with
 * loadLandscape. The entry's two flags limit the peak and zone files to one attempt each and pass
 * through save and load, so a restored run does not report them again.
 */
#include "strategies/in_out_breeding_increaser.h"

#include "core/checkpoint_types.h"

#include <cstdint>
#include <string>

#include "strategies/fitness_landscape_files.h"
#include "strategies/in_out_breeding_output.h"

namespace {

constexpr double GROWTH_THRESHOLD = 10.0;
constexpr double MARGIN = 0.0001;

} // namespace

InOutBreedingIncreaser::PopulationState* InOutBreedingIncreaser::currentState() {
    const int index = growth_->populationIndex;
    // The remembered position counts only if it is in bounds and still belongs to this index;
    // otherwise the list is searched.
    if (lastUsed_ < populations_.size() && populations_[lastUsed_].index == index) return &populations_[lastUsed_];
    for (std::size_t i = 0; i < populations_.size(); ++i) {
        if (populations_[i].index == index) {
            lastUsed_ = i;
            return &populations_[i];
        }
    }
    return nullptr;
}

void InOutBreedingIncreaser::loadLandscape() {
    const int index = growth_->populationIndex;
    const FitnessLandscape& landscape = sharedFitnessLandscape(index);
    if (PopulationState* state = currentState()) {
        state->landscape = &landscape;
        return;
    }
    populations_.push_back({index, &landscape, false, false});
    lastUsed_ = populations_.size() - 1;
}

void InOutBreedingIncreaser::writeFitnessView(int phase) {
    const PopulationState* state = currentState();
    if (state == nullptr) return;
    const std::string path =
        fitnessViewFileName(resolveOutputPrefix(), state->index, growth_->growthCounter);
    writeFitnessViewFile(path, *state->landscape, phase);
}

std::string InOutBreedingIncreaser::resolveOutputPrefix() const { return ::resolveOutputPrefix(); }

double InOutBreedingIncreaser::increase(double amount, int nN, int, int, const std::vector<float>& alleles,
                                        const std::vector<int>& substrateOf,
                                        const std::vector<double>& nsUptake, const std::vector<double>&,
                                        float kDeath, float kFlow, double populationSize) {
    PopulationState* state = currentState();
    if (state == nullptr) {
        // The first call for a population loads and shows its landscape,
        // whatever the amount.
        loadLandscape();
        writeFitnessView(0);
        state = currentState();
    }
    // Written as a negation so that a NaN amount also ends here with 0.
    if (!(amount >= GROWTH_THRESHOLD)) return 0.0;

    double h = 0.0;
    // The S alleles start at nN and the landscape needs two of them. The signed cast keeps the
    // difference negative when the list is shorter than nN. With fewer than two, h stays 0 and
    // uptake adds no growth.
    if (static_cast<long>(alleles.size()) - nN >= 2) {
        const FitnessLandscape& landscape = *state->landscape;
        const int64_t counter = growth_->growthCounter;
        const PhaseChoice phase = landscape.phaseAt(counter);
        double centreDistance2 = 0.0;
        h = landscape.value(phase.index, alleles[nN], alleles[nN + 1], centreDistance2);

        // The distance is squared, so a margin of 0.0001 means within 0.01 of the centre.
        if (centreDistance2 <= MARGIN && !state->peakHandled) {
            state->peakHandled = true;
            writeFileOnce(peakFileName(resolveOutputPrefix(), state->index),
                          "peak detected on generation " + std::to_string(counter));
        }
        const FitnessPhase& current = landscape.phases()[phase.index];
        if (h > static_cast<double>(current.outsideValue) + MARGIN &&
            centreDistance2 + MARGIN < landscape.discRadius2(phase.index) && !state->zoneHandled) {
            state->zoneHandled = true;
            writeFileOnce(zoneFileName(resolveOutputPrefix(), state->index),
                          "zone detected on generation " + std::to_string(counter));
        }
        if (phase.begins && current.generation == counter) writeFitnessView(phase.index);
        // phaseAt returns the last phase with begins false, so the test above skips it and its
        // start is checked here.
        const int last = landscape.lastPhase();
        if (landscape.phases()[last].generation == counter) writeFitnessView(last);
    }

    // The uptakes come divided by the population's CCONS_NSP already; the
    // landscape divides by it once more.
    double s = 0.0;
    for (int i = 0; i < nN; ++i) {
        s += nsUptake[substrateOf[i]] / populationSize / growth_->nsCapacity * h;
    }
    const double a = amount;
    // With amount 100, s 0.2, kFlow 0.05, populationSize 1000 and kDeath 0.0001 this is 20 + 100 -
    // 5 - 10 = 105. The death term grows with the population size, the outflow term does not.
    const double result =
        s * a + a - static_cast<double>(kFlow) * a - (a * populationSize) * static_cast<double>(kDeath);
    return result >= GROWTH_THRESHOLD ? result : 0.0;
}

void InOutBreedingIncreaser::save(CheckpointWriter& archive) const {
    // The count goes first because load needs it to know how many entries follow, and load must
    // read the fields in this same order. The landscape pointer is not written.
    archive(static_cast<uint64_t>(populations_.size()));
    for (const PopulationState& state : populations_) archive(state.index, state.peakHandled, state.zoneHandled);
}

void InOutBreedingIncreaser::load(CheckpointReader& archive) {
    uint64_t count = 0;
    archive(count);
    populations_.clear();
    lastUsed_ = 0;
    for (uint64_t i = 0; i < count; ++i) {
        PopulationState state{0, nullptr, false, false};
        archive(state.index, state.peakHandled, state.zoneHandled);
        // The landscape was read when the population was first grown; its
        // files are read again, without showing it again.
        state.landscape = &sharedFitnessLandscape(state.index);
        populations_.push_back(state);
    }
}
