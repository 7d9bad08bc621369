#include "strategies/increasers.h"

#include <cmath>


namespace {

// The limit itself passes: an amount of 10 grows, and a result of 9.9 becomes 0.
constexpr double GROWTH_THRESHOLD = 10.0;

// False also for NaN, so a broken amount never grows.
inline bool canGrow(double amount) { return amount >= GROWTH_THRESHOLD; }

// Sizes below the threshold (and NaN) mean the genotype died out.
inline double survivors(double result) { return result >= GROWTH_THRESHOLD ? result : 0.0; }

// Sum of x*w over the N genes, x being the gene's nonspecific uptake over P.
inline double sumNonspecific(int nN, const std::vector<float>& alleles,
                             const std::vector<int>& substrateOf,
                             const std::vector<double>& nsUptake, double populationSize) {
    // An uptake of 200 in a population of 1000 gives x = 0.2, and an allele of 0.5 then adds 0.1.
    // Without N genes the sum is 0.
    double sum = 0.0;
    for (int i = 0; i < nN; ++i) {
        double x = nsUptake[substrateOf[i]] / populationSize;
        sum += x * static_cast<double>(alleles[i]);
    }
    return sum;
}

// Sum of x*w over the S genes, which follow the N genes in the arrays.
inline double sumSpecific(int nN, int nS, const std::vector<float>& alleles,
                          const std::vector<int>& substrateOf,
                          const std::vector<double>& ssUptake, double populationSize) {
    double sum = 0.0;
    // With 2 N genes and 3 S genes this visits entries 2, 3 and 4; P genes are not read.
    for (int j = nN; j < nN + nS; ++j) {
        double x = ssUptake[substrateOf[j]] / populationSize;
        sum += x * static_cast<double>(alleles[j]);
    }
    return sum;
}

} // namespace

namespace {

// k2 is chosen so that the curve meets maxLevel at g = 1. With k = 0.5 and n = 2, top is 4 and
// base is 3, so the divisor is 3 + 1 and the quotient 1; at g = 0.5 it is 1 / 1.75, about 0.57.
// For a positive n, k must be above 0 and at most 1, since a larger k makes base negative.
float computePenalty(const PenaltyParameters& penalty, int genes) {
    const float k = penalty.k;
    const float n = penalty.n;
    // The casts keep this from being an integer division. The share is not capped: above maxGenes
    // the penalty exceeds maxLevel.
    const float g = static_cast<float>(genes) / static_cast<float>(penalty.maxGenes);
    const float top = std::pow(g / k, n);
    const float inverseK = static_cast<float>(1.0 / static_cast<double>(k));
    const float inverseN = static_cast<float>(1.0 / static_cast<double>(n));
    const float base = std::pow(inverseK, n) - 1.0f;
    const float k2 = static_cast<float>(1.0 / static_cast<double>(std::pow(base, inverseN)));
    return top / (std::pow(g / k2, n) + 1.0f) * penalty.maxLevel;
}

// The three powers cost far more than the rest of a penalised strategy, and
// the genotypes of one population all share their gene count: the last value
// is kept and reused while the gene count and the parameters are unchanged.
struct PenaltyMemo {
    // No real gene count is negative, so the first call on a thread computes the value.
    int genes = -1;
    float k = 0;
    float n = 0;
    float maxLevel = 0;
    int maxGenes = 0;
    float penalty = 0;
};

} // namespace

float geneNumberPenalty(const PenaltyParameters& penalty, int nN, int nS, int nP) {
    // One memo per thread needs no lock, and threads growing different populations do not displace
    // each other's value.
    thread_local PenaltyMemo memo;
    const int genes = nN + nS + nP;
    // Whatever computePenalty() reads must be compared here and stored below, or a changed
    // parameter would return the old penalty.
    if (genes != memo.genes || penalty.k != memo.k || penalty.n != memo.n || penalty.maxLevel != memo.maxLevel ||
        penalty.maxGenes != memo.maxGenes) {
        memo = {genes, penalty.k, penalty.n, penalty.maxLevel, penalty.maxGenes, computePenalty(penalty, genes)};
    }
    return memo.penalty;
}

double SymbioticIncreaser::increase(double amount, int nN, int nS, int, const std::vector<float>& alleles,
                                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                                    const std::vector<double>& ssUptake, float kDeath, float,
                                    double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;
    const double sn = sumNonspecific(nN, alleles, substrateOf, nsUptake, p);
    const double ss = sumSpecific(nN, nS, alleles, substrateOf, ssUptake, p);
    // The root makes growth vanish when either sum is 0. With ss = 0.4, sn = 0.1, a = 100, P =
    // 1000 and kDeath = 0.0001 the result is 20 + 100 - 10 = 110.
    return survivors(std::sqrt(ss * sn) * a + a - a * p * static_cast<double>(kDeath));
}

// Per allele value w of each gene, x*w as increase works it out.
bool SymbioticIncreaser::prepareGenes(int nN, int nS, const std::vector<int>& substrateOf,
                                      const std::vector<double>& nsUptake, const std::vector<double>& ssUptake,
                                      double populationSize, const float* values, const int* offsets,
                                      double* prepared) const {
    double* const perAllele = prepared + (nN + nS);
    for (int g = 0; g < nN + nS; ++g) {
        const std::vector<double>& uptake = g < nN ? nsUptake : ssUptake;
        const double x = uptake[substrateOf[g]] / populationSize;
        for (int a = offsets[g]; a < offsets[g + 1]; ++a) perAllele[a] = x * static_cast<double>(values[a]);
    }
    return true;
}

double SymbioticIncreaser::growCombinations(const CombinationGrowth& job, int nN, int nS, const double* prepared,
                                            float kDeath, double populationSize) const {
    // The sums over the N genes and over the S genes, added up gene by gene.
    struct Chain {
        const double* perAllele;
        int nN;
        double p;
        double kDeath;
        GeneChainState start() const { return {0.0, 0.0}; }
        GeneChainState extend(const GeneChainState& sums, int gene, int slot) const {
            if (gene < nN) return {sums[0] + perAllele[slot], sums[1]};
            return {sums[0], sums[1] + perAllele[slot]};
        }
        double finish(const GeneChainState& sums, double amount) const {
            if (!canGrow(amount)) return 0.0;
            const double a = amount;
            return survivors(std::sqrt(sums[1] * sums[0]) * a + a - a * p * kDeath);
        }
    };
    return growEveryCombination(job, Chain{prepared + (nN + nS), nN, populationSize, static_cast<double>(kDeath)});
}

double InhibitoryIncreaser::increase(double amount, int nN, int nS, int, const std::vector<float>& alleles,
                                     const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                                     const std::vector<double>& ssUptake, float kDeath, float,
                                     double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;
    const double sn = sumNonspecific(nN, alleles, substrateOf, nsUptake, p);
    const double ss = sumSpecific(nN, nS, alleles, substrateOf, ssUptake, p);
    // Inhibition has no lower bound of its own; a large ss drives the result negative, and
    // survivors() turns that into 0.
    return survivors(sn * a + a - ss * a - a * p * static_cast<double>(kDeath));
}

double SemiInhibitoryIncreaser::increase(double amount, int nN, int nS, int, const std::vector<float>& alleles,
                                         const std::vector<int>& substrateOf,
                                         const std::vector<double>& nsUptake,
                                         const std::vector<double>& ssUptake, float kDeath, float,
                                         double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;
    const double sn = sumNonspecific(nN, alleles, substrateOf, nsUptake, p);

    // Activators are the leading run of S genes on substrates below SIS_ACT;
    // the first gene outside that range and every gene after it inhibit.
    const int activatorLimit = parameters().semiInhibitory.activators;
    double sa = 0.0;
    double si = 0.0;
    int j = nN;
    for (; j < nN + nS && substrateOf[j] < activatorLimit; ++j) {
        sa += ssUptake[substrateOf[j]] / p * static_cast<double>(alleles[j]);
    }
    // j carries on from the first loop. With a limit of 2 and S genes on substrates 0, 1, 3, 0,
    // the first two activate and the last two inhibit, so gene order matters.
    for (; j < nN + nS; ++j) {
        si += ssUptake[substrateOf[j]] / p * static_cast<double>(alleles[j]);
    }

    const double grown = std::sqrt(sa * sn) * a + a;
    // Inhibition acts on the grown size, and death on the square of what remains, not on P. From a
    // = 100 with sa * sn = 0.04, grown is 120; si = 0.25 leaves 90, and kDeath = 0.001 then takes
    // 8.1.
    const double r = grown - si * grown;
    return survivors(r - r * r * static_cast<double>(kDeath));
}

double LiebigIncreaser::increase(double amount, int nN, int nS, int, const std::vector<float>& alleles,
                                 const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                                 const std::vector<double>& ssUptake, float kDeath, float,
                                 double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;
    const double k = parameters().liebig.k;
    const double c = parameters().liebig.c;

    // A genotype without N and S genes keeps f = 1 and so doubles before deaths.
    double f = 1.0;
    for (int i = 0; i < nN; ++i) {
        const double x = nsUptake[substrateOf[i]] / p;
        const double w = alleles[i];
        // An unavailable substrate (x = 0) makes the whole product 0. With k = 5, c = 0.8, w = 1
        // and x = 5 the factor is 1 / (1 + 1) = 0.5.
        f = f * (x / k) / (x / (w + c * k) + 1.0);
    }
    for (int j = nN; j < nN + nS; ++j) {
        const double x = ssUptake[substrateOf[j]] / p;
        const double w = alleles[j];
        const double q1 = x / (c * k);
        const double q2 = x / (w + k);
        // The factor is 1 at x = 0 and exceeds 1 for larger x when w + k is greater than c * k.
        // With the same constants and x = 4 it is 2 / 1.44, about 1.38.
        f = f * (q1 * q1 + 1.0) / (q2 * q2 + 1.0);
    }
    return survivors(f * a + a - a * p * static_cast<double>(kDeath));
}

// Per gene the numerator of its factor, x / k for an N gene and
// (x / (c*k))^2 + 1 for an S gene; per allele value w the denominator,
// x / (w + c*k) + 1 and (x / (w + k))^2 + 1; all as increase works them out.
bool LiebigIncreaser::prepareGenes(int nN, int nS, const std::vector<int>& substrateOf,
                                   const std::vector<double>& nsUptake, const std::vector<double>& ssUptake,
                                   double populationSize, const float* values, const int* offsets,
                                   double* prepared) const {
    const double k = parameters().liebig.k;
    const double c = parameters().liebig.c;
    double* const perAllele = prepared + (nN + nS);
    for (int i = 0; i < nN; ++i) {
        const double x = nsUptake[substrateOf[i]] / populationSize;
        prepared[i] = x / k;
        for (int a = offsets[i]; a < offsets[i + 1]; ++a) {
            const double w = values[a];
            perAllele[a] = x / (w + c * k) + 1.0;
        }
    }
    for (int j = nN; j < nN + nS; ++j) {
        const double x = ssUptake[substrateOf[j]] / populationSize;
        const double q1 = x / (c * k);
        prepared[j] = q1 * q1 + 1.0;
        for (int a = offsets[j]; a < offsets[j + 1]; ++a) {
            const double w = values[a];
            const double q2 = x / (w + k);
            perAllele[a] = q2 * q2 + 1.0;
        }
    }
    return true;
}

double LiebigIncreaser::growCombinations(const CombinationGrowth& job, int nN, int nS, const double* prepared,
                                         float kDeath, double populationSize) const {
    // The product of the genes' factors, taken gene by gene.
    struct Chain {
        const double* perGene;
        const double* perAllele;
        double p;
        double kDeath;
        GeneChainState start() const { return {1.0, 0.0}; }
        GeneChainState extend(const GeneChainState& product, int gene, int slot) const {
            return {product[0] * perGene[gene] / perAllele[slot], 0.0};
        }
        double finish(const GeneChainState& product, double amount) const {
            if (!canGrow(amount)) return 0.0;
            const double a = amount;
            return survivors(product[0] * a + a - a * p * kDeath);
        }
    };
    return growEveryCombination(job, Chain{prepared, prepared + (nN + nS), populationSize, static_cast<double>(kDeath)});
}

double LiebigIncreaserPenalty::increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                                        const std::vector<int>& substrateOf,
                                        const std::vector<double>& nsUptake,
                                        const std::vector<double>& ssUptake, float kDeath, float,
                                        double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;

    // The constants stay at the default Liebig values whatever the parameters say.
    double f = 1.0;
    for (int i = 0; i < nN; ++i) {
        const double x = nsUptake[substrateOf[i]] / p;
        const double w = alleles[i];
        f = f * (x / 5.0) / (x / (w + 4.0) + 1.0);
    }
    for (int j = nN; j < nN + nS; ++j) {
        const double x = ssUptake[substrateOf[j]] / p;
        const double w = alleles[j];
        // 0.25 is 1 / (c * k), so these factors equal those of LiebigIncreaser at k = 5 and c =
        // 0.8.
        const double q1 = x * 0.25;
        const double q2 = x / (w + 5.0);
        f = f * (q1 * q1 + 1.0) / (q2 * q2 + 1.0);
    }
    const double penalty = static_cast<double>(geneNumberPenalty(parameters().penalty, nN, nS, nP));
    // The penalty is a share of the starting amount: 0.1 takes 10 from a = 100 whatever f is.
    return survivors((f * a + a - a * p * static_cast<double>(kDeath)) - penalty * a);
}

double PaloxIncreaserPenalty::increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                                       const std::vector<int>& substrateOf,
                                       const std::vector<double>& nsUptake,
                                       const std::vector<double>& ssUptake, float kDeath, float,
                                       double populationSize) {
    if (!canGrow(amount)) return 0.0;
    const double a = amount;
    const double p = populationSize;
    const double sn = sumNonspecific(nN, alleles, substrateOf, nsUptake, p);
    const double ss = sumSpecific(nN, nS, alleles, substrateOf, ssUptake, p);
    const double grown = std::sqrt(ss * sn) * a + a;
    const double penalty = static_cast<double>(geneNumberPenalty(parameters().penalty, nN, nS, nP));
    // Death grows with the square of the grown size, while the penalty uses the starting amount.
    // With a = 100, grown = 120, kDeath = 0.001 and a penalty of 0.05 the result is 120 - 14.4 - 5
    // = 100.6.
    return survivors((grown - grown * grown * static_cast<double>(kDeath)) - penalty * a);
}
