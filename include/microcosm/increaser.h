#pragma once

#include <vector>

// A trophic strategy: turns what a population took up during one step into the
// new size of one genotype of that population.
//
// The growth code calls increase() once per genotype per growth step and
// replaces the genotype's size by the result. A strategy has no other effect:
// the vectors are read only and nothing outside the object changes.
//
// Virtual table order (part of the plug-in contract): increase, destructor.
class Increaser {
public:
    // amount          organisms of the genotype being grown
    // nN, nS, nP      N, S and P gene counts of the population
    // alleles         allele values: N genes (0 .. nN-1), then S genes
    // substrateOf     for the same positions, the 0-based substrate number the
    //                 gene acts on; indexes nsUptake (N) or ssUptake (S) and
    //                 must lie inside it
    // nsUptake        per nonspecific substrate: molecules the whole population
    //                 took up this step, over its NS uptake capacity coefficient
    // ssUptake        the same for specific substrates
    // kDeath, kFlow   death and outflow coefficients of the population
    // populationSize  population size at the start of the growth step
    // Returns the genotype's new size.
    virtual double increase(double amount, int nN, int nS, int nP,
                            const std::vector<float>& alleles,
                            const std::vector<int>& substrateOf,
                            const std::vector<double>& nsUptake,
                            const std::vector<double>& ssUptake,
                            float kDeath, float kFlow, double populationSize) = 0;

    virtual ~Increaser() = default;
};
