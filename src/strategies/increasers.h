#pragma once

#include <vector>

#include "core/model_parameters.h"
#include "microcosm/increaser.h"
#include "strategies/model_bound_strategy.h"

// The built-in trophic strategies. All are stateless and all have a
// model-bound side, even those that read no parameter, so that the growth
// code knows them as built-ins: one object may then serve every population of
// a kind.
//
// Shared terms: a = amount, P = populationSize, w = allele value,
// x = uptake of the gene's substrate divided by P. SN and SS are the sums of
// x*w over the N genes and over the S genes. A genotype of fewer than 10
// organisms does not grow, and a result below 10 means the genotype dies out:
// both give 0.

// sqrt(SS*SN)*a + a - a*P*kDeath: both kinds of substrate are needed together.
class SymbioticIncreaser : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
    bool prepareGenes(int nN, int nS, const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                      const std::vector<double>& ssUptake, double populationSize, const float* values,
                      const int* offsets, double* prepared) const override;
    double growCombinations(const CombinationGrowth& job, int nN, int nS, const double* prepared, float kDeath,
                            double populationSize) const override;
};

// SN*a + a - SS*a - a*P*kDeath: specific substrates inhibit growth.
class InhibitoryIncreaser : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
};

// The leading S genes whose substrate number is below the semi-inhibitory
// activator count (SIS_ACT) activate (SA), every S gene from the first other one on inhibits (SI):
// G = sqrt(SA*SN)*a + a, R = G - SI*G, result R - R*R*kDeath.
class SemiInhibitoryIncreaser : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
};

// Product of saturating factors, one per gene, with the Liebig constants
// k = LIEBIG_K and c = LIEBIG_C: F*a + a - a*P*kDeath.
class LiebigIncreaser : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
    bool prepareGenes(int nN, int nS, const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                      const std::vector<double>& ssUptake, double populationSize, const float* values,
                      const int* offsets, double* prepared) const override;
    double growCombinations(const CombinationGrowth& job, int nN, int nS, const double* prepared, float kDeath,
                            double populationSize) const override;
};

// The Liebig factors with the fixed constants k = 5, c*k = 4, minus the
// gene-number penalty.
class LiebigIncreaserPenalty : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
};

// G = sqrt(SS*SN)*a + a, result G - G*G*kDeath minus the gene-number penalty.
class PaloxIncreaserPenalty : public Increaser, public ModelBoundStrategy {
public:
    double increase(double amount, int nN, int nS, int nP, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float kFlow,
                    double populationSize) override;
};

// Share of a genotype lost to carrying nN + nS + nP genes: a Hill curve of
// order penalty.n that reaches penalty.maxLevel at penalty.maxGenes genes.
// Computed in single precision.
float geneNumberPenalty(const PenaltyParameters& penalty, int nN, int nS, int nP);
