#pragma once

#include <cstdint>
#include <vector>

#include "population/horizontal_transfer.h"
#include "space/lattice.h"

// The parameters of a run that declarations set and commands change: how the
// medium moves (flow, diffusion, sub-steps, the inflow's nonspecific
// substrate concentrations) and the chances of the random genetic events of
// a stochastic iteration.
struct RunParameters {
    float flowX = 0, flowY = 0, flowZ = 0;
    double diffusionRate = 0;
    uint64_t antiviscosity = 1;
    std::vector<float> nsInflow;

    float mutationProbability = 0;
    float hgtProbability = 0;
    float hgtNsProbability = 0, hgtSsProbability = 0, hgtSpProbability = 0;
    float geneLossProbability = 0;
    float glNsProbability = 0, glSsProbability = 0, glSpProbability = 0;

    // What the lattice step reads, at iteration `step`; `parameters` keeps
    // its storage from one step to the next.
    void fillLatticeStep(LatticeStepParameters& parameters, int step) const {
        parameters.flowX = flowX;
        parameters.flowY = flowY;
        parameters.flowZ = flowZ;
        parameters.diffusionRate = diffusionRate;
        parameters.antiviscosity = antiviscosity;
        parameters.nsInflow = nsInflow;
        parameters.stepCounter = step;
    }
    GroupChances transferChances() const { return {hgtNsProbability, hgtSsProbability, hgtSpProbability}; }
    GroupChances lossChances() const { return {glNsProbability, glSsProbability, glSpProbability}; }

    template <class Archive>
    void serialize(Archive& archive) {
        archive(flowX, flowY, flowZ, diffusionRate, antiviscosity, nsInflow, mutationProbability, hgtProbability,
                hgtNsProbability, hgtSsProbability, hgtSpProbability, geneLossProbability, glNsProbability,
                glSsProbability, glSpProbability);
    }
};
