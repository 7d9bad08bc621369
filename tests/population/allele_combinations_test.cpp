/*
 * Checks how many allele combinations a genome yields under arguments 2 and 1, and the bound that
 * belongs to each. Both counts are products of allele numbers: a table pairs small genomes with
 * products worked out by hand, and a genome of 31 genes then gives counts above both bounds.
 */
#include "population/allele_combinations.h"

#include <gtest/gtest.h>

#include <vector>

#include "population/genetic_spectrum.h"

namespace {

// A gene of `type` with `alleles` equally frequent values.
GeneticSpectrumVector gene(int number, int type, int alleles) {
    std::vector<float> values, frequencies;
    for (int a = 0; a < alleles; ++a) {
        values.push_back(static_cast<float>(a + 1));
        frequencies.push_back(1.0f);
    }
    return GeneticSpectrumVector(number, values, frequencies, type, "g");
}

TEST(AlleleCombinations, CountsTheGenesEachModelGoesThrough) {
    struct Case {
        const char* what;
        PopulationGenome genome;
        double spectra;
        double monomorph;
    };
    // Argument 2 multiplies the N and S alleles, 3 * 4 * 5 = 60; argument 1 multiplies all five
    // groups, 60 * 2 * 7 * 2 = 1680. Without any N, S or P gene the last two groups do not count,
    // so the third case gives 1 and not 40 * 40. One gene without alleles makes the product 0.
    const Case cases[] = {
        {"N and S genes, and the rest", PopulationGenome(0, 0, {gene(0, 0, 3), gene(1, 0, 4)}, {gene(0, 1, 5)},
                                                         {gene(0, 2, 2)}, {gene(0, 3, 7)}, {gene(0, 5, 2)}),
         60, 1680},
        {"only P genes", PopulationGenome(0, 0, {}, {}, {gene(0, 2, 3)}, {}, {}), 1, 3},
        {"no metabolic gene", PopulationGenome(0, 0, {}, {}, {}, {gene(0, 3, 40)}, {gene(0, 5, 40)}), 1, 1},
        {"a gene without alleles", PopulationGenome(0, 0, {gene(0, 0, 0), gene(1, 0, 9)}, {}, {}, {}, {}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(alleleCombinations(c.genome, 2), c.spectra);
        EXPECT_EQ(alleleCombinations(c.genome, 1), c.monomorph);
    }

    // 40^31 combinations: beyond every integer type, and beyond both bounds.
    PopulationGenome::GeneList many;
    for (int k = 0; k < 31; ++k) many.push_back(gene(k, 0, 40));
    const PopulationGenome wide(0, 0, many, {}, {}, {}, {});
    EXPECT_GT(alleleCombinations(wide, 2), maxAlleleCombinations(2));
    EXPECT_GT(alleleCombinations(wide, 1), maxAlleleCombinations(1));
    EXPECT_GT(maxAlleleCombinations(2), maxAlleleCombinations(1)); // genotypes are held in memory
}

} // namespace
