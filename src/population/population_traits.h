#pragma once

#include <string>

// The coefficients a population is declared with, passed together to every
// population constructor.
struct PopulationTraits {
    double motility = 0;          // MOTILITY, in [0, 1]
    float deathCoefficient = 0;   // K_DEATH
    float outflowCoefficient = 0; // K_FLOW, in [0, 1]
    std::string trophicStrategyName; // INCREASER
    double productionRate = 0;    // CPROD: molecules per organism and step
    double nsCapacity = 0;        // CCONS_NSP: NS uptake per organism and step
    double ssCapacity = 0;        // CCONS_SP: SS uptake per organism and step

    template <class Archive>
    void serialize(Archive& archive) {
        archive(motility, deathCoefficient, outflowCoefficient, trophicStrategyName, productionRate, nsCapacity,
                ssCapacity);
    }
};
