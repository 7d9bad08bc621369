#pragma once

#include <cstdint>

// What the growth step tells the trophic strategies besides the genotype being
// grown. The owner keeps one for the whole run and hands it to every cell
// step; the community and the growth processor fill it in as they go.
struct GrowthContext {
    // Community growth rounds so far in the run, over every cell in the order
    // the cells are visited, plus one: the first round reads 1.
    int64_t growthCounter = 1;
    // Index of the population being grown.
    int populationIndex = 0;
    // CCONS_NSP of the population being grown.
    double nsCapacity = 10000000;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(growthCounter, populationIndex, nsCapacity);
    }
};
