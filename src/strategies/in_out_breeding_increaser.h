#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/growth_context.h"
#include "microcosm/increaser.h"
#include "strategies/model_bound_strategy.h"
#include "strategies/fitness_landscape.h"

// Trophic strategy of in- and out-breeding ("IN_OUT", "INOUT"). A genotype's
// first two S alleles place it on its population's fitness landscape; the
// landscape value multiplies its uptake of nonspecific substrates:
//   S = sum over N genes of nsUptake / populationSize / CCONS_NSP * h
//   result = S*a + a - kFlow*a - a*populationSize*kDeath
// (the uptakes already come divided by CCONS_NSP once). Without two S alleles
// h is 0.
//
// The landscape of population k is read from "fitnessConstructor<k>.txt" and
// "distrParameters<k>.txt" the first time population k is grown; the phase in
// force follows the run's growth counter. Views of the landscape are written
// when a population is first grown and whenever a phase begins; the first
// genotype at the centre of the allele range and the first inside the raised
// inner zone are recorded in a file each.
//
// The population being grown, its CCONS_NSP and the growth counter come from
// the growth context handed over at the start of each growth. The object
// keeps what it knows per population index, so it stays right when it grows
// several populations.
class InOutBreedingIncreaser : public Increaser, public ModelBoundStrategy {
public:
    void beginGrowth(const GrowthContext& growth) override { growth_ = &growth; }
    // The populations met so far and which of their files were written.
    void save(CheckpointWriter& archive) const override;
    void load(CheckpointReader& archive) override;
    bool keepsState() const override { return true; }

    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;

    // Makes the landscape of the context's population index known to this
    // object (reading its two files unless another object already has).
    // Throws ScriptStop when the files do not describe a landscape.
    void loadLandscape();

    // Writes the view of a phase of the context's population's landscape,
    // named after the context's growth counter. The landscape must be loaded.
    void writeFitnessView(int phase);

    // Directory prefix of every output file (see resolveOutputPrefix()).
    std::string resolveOutputPrefix() const;

private:
    struct PopulationState {
        int index;
        const FitnessLandscape* landscape;
        bool peakHandled;  // the peak file was written or found
        bool zoneHandled;  // the same for the zone file
    };

    // The state of the context's population index, or null before its first
    // call.
    PopulationState* currentState();

    const GrowthContext* growth_ = nullptr;
    std::vector<PopulationState> populations_;
    std::size_t lastUsed_ = 0;
};
