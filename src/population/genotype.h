#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "population/population_genome.h"

// One genotype of the monomorph model: a number of organisms that all carry
// the same allele value for every gene. Values are kept per gene group in the
// genome's order (N, S, P, I, CH) and, inside a group, in gene order.
struct Genotype {
    double size = 0;
    std::array<std::vector<float>, PopulationGenome::GROUP_COUNT> alleles;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(size, alleles);
    }
};

using GenotypeList = std::vector<Genotype>;

// Two allele values closer than this are the same allele.
inline constexpr float kSameAlleleTolerance = 0.001f;

// A new genotype with the same alleles and the given size.
Genotype copyGenotypeWithSize(const Genotype& genotype, double size);

// True when both lists have the same length and every pair of values differs
// by less than kSameAlleleTolerance.
inline bool sameAlleles(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(std::fabs(a[i] - b[i]) < kSameAlleleTolerance)) return false;
    }
    return true;
}

// sameAlleles for all five groups.
bool sameAlleles(const Genotype& a, const Genotype& b);

// Sets the value of the gene at `position` of group `group` (0..4). Any other
// group, or a position outside the group, leaves the genotype unchanged.
void setAllele(Genotype& genotype, int group, int position, float value);

// Every combination of one allele per gene over the five groups, the last
// gene varying fastest; each gets populationSize times the product of its
// alleles' frequencies. A genome without genes gives one genotype holding the
// whole population.
GenotypeList buildGenotypeList(const PopulationGenome& genome, double populationSize);
