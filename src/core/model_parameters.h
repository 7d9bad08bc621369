#pragma once

// The model's parameters, as the script's declarations and the command line
// set them. One value of this type is owned by the processor; every part of
// the model below it reads it through a const reference.
//
// Single-precision members are single precision on purpose: the formulas that
// use them compute in float and their results depend on it.

// How populations represent their organisms (the number after the script
// name on the command line). Any other number is kept as given; the lattice
// refuses it before its first step.
inline constexpr int kGenotypeModel = 1; // explicit genotypes ("monomorph")
inline constexpr int kSpectraModel = 2;  // allele spectra

// Below this many organisms a population neither grows nor spawns new
// populations. Fixed: the MIN_POP_SIZE keys are read but do not change it.
inline constexpr double kMinPopulationSize = 10;

// The gene-number penalty of the penalised trophic strategies: a Hill curve
// of order n with half point k (as a share of maxGenes) that reaches
// maxLevel at maxGenes genes.
struct PenaltyParameters {
    float k = 0.37f;
    float n = 10;
    float maxLevel = 0.3f;
    int maxGenes = 30;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(k, n, maxLevel, maxGenes);
    }
};

// Saturation constant and its share of the Liebig strategy.
struct LiebigParameters {
    double k = 5;
    double c = 0.8;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(k, c);
    }
};

// The semi-inhibitory strategy: S genes on substrates below `activators`
// activate; the chemotaxis of such populations is repelled by their S genes
// up to position `inhibitors`.
struct SemiInhibitoryParameters {
    int activators = 1;
    int inhibitors = 1;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(activators, inhibitors);
    }
};

// Mean and dispersion of a Beta draw of a gene-run length.
struct BetaShape {
    float mean = 0;
    float dispersion = 0;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(mean, dispersion);
    }
};

// The run-length draws of gene transfer and gene loss, one shape per gene
// group.
struct BetaDrawParameters {
    BetaShape ns{0.0f, 0.1f};
    BetaShape ss{0.5f, 0.2f};
    BetaShape sp{0.5f, 0.2f};

    template <class Archive>
    void serialize(Archive& archive) {
        archive(ns, ss, sp);
    }
};

// Constants of the Merva-Tolkash growth curve; x0 also changes during a run
// (SET_MERVA_TOLK_XOPT).
struct MervaTolkashParameters {
    double c1 = 10;
    double c2 = 100;
    double c3 = 1;
    double c4 = 1;
    double c5 = 21;
    double x0 = 100;
    double sigmaX = 1;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(c1, c2, c3, c4, c5, x0, sigmaX);
    }
};

struct ModelParameters {
    // kGenotypeModel or kSpectraModel (or an unsupported number, see above).
    int modelType = kSpectraModel;
    // Scales the share of a random mutant: 10 * density / population size.
    double mutationDensity = 100000;
    PenaltyParameters penalty;
    LiebigParameters liebig;
    SemiInhibitoryParameters semiInhibitory;
    BetaDrawParameters beta;
    MervaTolkashParameters mervaTolkash;

    bool genotypeModel() const { return modelType == kGenotypeModel; }
    bool spectraModel() const { return modelType == kSpectraModel; }

    template <class Archive>
    void serialize(Archive& archive) {
        archive(modelType, mutationDensity, penalty, liebig, semiInhibitory, beta, mervaTolkash);
    }
};
