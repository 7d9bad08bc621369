#pragma once

#include <array>

// The growth of a population of allele spectra runs through every genotype it
// holds: every combination of one allele of each of its N and S genes, each
// weighted by the product of its alleles' frequencies. The strategy's
// increase of each genotype is added to the organisms that will carry each of
// its alleles.

// What an increase has worked out from the alleles of the genes before the
// one being chosen; what the two values mean is the increase's own affair.
using GeneChainState = std::array<double, 2>;

// The population's genes laid out flat, gene after gene (gene g from
// offsets[g] to offsets[g + 1]), and the working lists of one growth.
struct CombinationGrowth {
    // At least one.
    int genes = 0;
    const int* offsets = nullptr;
    const float* frequencies = nullptr;
    // Organisms carrying each allele after the step, added to.
    double* newSizes = nullptr;
    // `genes` entries each: the position of each gene's chosen allele among
    // its own, its place in the flat lists, and the new size of that allele
    // while it stays chosen.
    int* choice = nullptr;
    int* slot = nullptr;
    double* accumulator = nullptr;
    // `genes + 1` entries each: the products of the chosen frequencies of
    // the genes before, and what the increase has worked out from them.
    double* prefix = nullptr;
    GeneChainState* states = nullptr;
    // Organisms of the population.
    double size = 0;
};

// Grows every genotype; returns the sum of their new sizes. The increase of a
// genotype is worked out gene by gene by `chain`:
//   GeneChainState start() const;
//   GeneChainState extend(const GeneChainState&, int gene, int slot) const;
//   double finish(const GeneChainState&, double amount) const;
// where `slot` is the place of the gene's chosen allele in the flat lists and
// `amount` the genotype's organisms. What the genes before the last give is
// worked out once for all the alleles of the last.
//
// Combinations run like an odometer, the last gene fastest. The new size of
// the chosen allele of each gene before the last is carried in `accumulator`
// while that allele stays chosen and written back when the choice moves on:
// every allele still receives its results one by one in enumeration order,
// but the additions per combination run over one flat list.
template <class Chain>
double growEveryCombination(const CombinationGrowth& job, const Chain& chain) {
    const int* const offsets = job.offsets;
    const float* const frequencies = job.frequencies;
    double* const newSizes = job.newSizes;
    int* const choice = job.choice;
    int* const slot = job.slot;
    double* const accumulator = job.accumulator;
    double* const prefix = job.prefix;
    GeneChainState* const states = job.states;
    const double size = job.size;
    const int last = job.genes - 1;
    const int lastBase = offsets[last];
    const int lastCount = offsets[job.genes] - lastBase;

    prefix[0] = 1.0;
    states[0] = chain.start();
    for (int k = 0; k < last; ++k) {
        choice[k] = 0;
        slot[k] = offsets[k];
        accumulator[k] = newSizes[slot[k]];
        prefix[k + 1] = prefix[k] * frequencies[slot[k]];
        states[k + 1] = chain.extend(states[k], k, slot[k]);
    }
    double sum = 0;
    while (true) {
        const double head = prefix[last];
        const GeneChainState before = states[last];
        for (int a = 0; a < lastCount; ++a) {
            const double amount = size * (head * frequencies[lastBase + a]);
            const double grown = chain.finish(chain.extend(before, last, lastBase + a), amount);
            newSizes[lastBase + a] += grown;
            for (int k = 0; k < last; ++k) accumulator[k] += grown;
            sum += grown;
        }

        int k = last - 1;
        while (k >= 0 && ++choice[k] == offsets[k + 1] - offsets[k]) {
            choice[k] = 0;
            --k;
        }
        for (int j = k < 0 ? 0 : k; j < last; ++j) newSizes[slot[j]] = accumulator[j];
        if (k < 0) return sum;
        for (int j = k; j < last; ++j) {
            slot[j] = offsets[j] + choice[j];
            accumulator[j] = newSizes[slot[j]];
            prefix[j + 1] = prefix[j] * frequencies[slot[j]];
            states[j + 1] = chain.extend(states[j], j, slot[j]);
        }
    }
}
