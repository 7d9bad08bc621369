#pragma once

#include <cstdint>

// Process-wide model parameters. Every member has a built-in default; the
// declaration block overwrites most of them, the command line sets the model
// type, and the growth code passes two run-time values through here.
struct Settings {
    // 1 = monomorph model (explicit genotypes), 2 = spectra model.
    static inline int POP_MODEL_TYPE = 2;

    static inline double MUT_DENSITY = 100000;

    static inline float PENALTY_K = 0.37f;
    static inline float PENALTY_N = 10;
    static inline float PENALTY_MAX_LEVEL = 0.3f;
    static inline int PENALTY_MAX_GENES = 30;

    static inline double LIEBIG_K = 5;
    static inline double LIEBIG_C = 0.8;

    static inline int SIS_ACT = 1;
    static inline int SIS_INH = 1;

    static inline float BETA_MEAN_NS = 0;
    static inline float BETA_DISP_NS = 0.1f;
    static inline float BETA_MEAN_SS = 0.5f;
    static inline float BETA_DISP_SS = 0.2f;
    static inline float BETA_MEAN_SP = 0.5f;
    static inline float BETA_DISP_SP = 0.2f;

    static inline double MERVA_TOLKASH_C1 = 10;
    static inline double MERVA_TOLKASH_C2 = 100;
    static inline double MERVA_TOLKASH_C3 = 1;
    static inline double MERVA_TOLKASH_C4 = 1;
    static inline double MERVA_TOLKASH_C5 = 21;
    static inline double MERVA_TOLKASH_X0 = 100;
    static inline double MERVA_TOLKASH_SIGMA_X = 1;

    // Below this many organisms a population neither grows nor spawns new
    // populations. Fixed: the MIN_POP_SIZE keys are read but do not change it.
    static constexpr double MIN_POP_SIZE = 10;

    // Run-time values without a key: the CCONS_NSP of the population being
    // grown, and how many times a community has grown its populations.
    static inline double CURRENT_CCONS_NSP = 10000000;
    static inline int64_t GROWTH_COUNTER = 1;
    // Index of the population a community is growing right now.
    static inline int CURRENT_POPULATION_INDEX = 0;
};
