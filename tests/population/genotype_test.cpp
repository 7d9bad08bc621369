/*
 * Checks how a genome and a population size are expanded into a list of genotypes, and how single
 * genotypes are compared, edited and copied. A genotype keeps its alleles in one list per gene
 * group, plus a size. The cases share no state.
 */
#include "population/genotype.h"

#include <gtest/gtest.h>

#include "population/population_fixtures.h"

namespace {

using namespace fixtures;

TEST(Genotype, ListHasOneGenotypePerAlleleCombinationLastGeneFastest) {
    const PopulationGenome g = genome({gene(0, 0, {1, 2}, {0.25f, 0.75f})}, {gene(1, 1, {3})},
                                      {gene(0, 2, {5, 6}, {0.5f, 0.5f})}, {}, {gene(0, 5, {9})});
    const GenotypeList list = buildGenotypeList(g, 100);
    struct Expected {
        float n, p;
        double size;
    };
    // Each size is the total times the allele frequencies: 100 * 0.25 * 0.5 = 12.5 and 100 * 0.75
    // * 0.5 = 37.5.
    const Expected expected[] = {{1, 5, 12.5}, {1, 6, 12.5}, {2, 5, 37.5}, {2, 6, 37.5}};
    ASSERT_EQ(list.size(), 4u);
    for (std::size_t k = 0; k < list.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(list[k].alleles[0], Floats{expected[k].n});
        EXPECT_EQ(list[k].alleles[1], Floats{3});
        EXPECT_EQ(list[k].alleles[2], Floats{expected[k].p});
        EXPECT_TRUE(list[k].alleles[3].empty());
        EXPECT_EQ(list[k].alleles[4], Floats{9});
        EXPECT_DOUBLE_EQ(list[k].size, expected[k].size);
    }

    // Without genes there is still one, empty combination, which takes the whole size.
    const GenotypeList whole = buildGenotypeList(genome({}), 42);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_DOUBLE_EQ(whole[0].size, 42);
}

TEST(Genotype, SameAllelesComparesLengthsAndValuesWithinTolerance) {
    struct Case {
        Floats a, b;
        bool same;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{1, 2}, {1, 2.0005f}, true},
        {{1, 2}, {1, 2.002f}, false},
        {{1, 2}, {1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameAlleles(c.a, c.b), c.same);
}

TEST(Genotype, SetAlleleChangesOnlyAnExistingGene) {
    Genotype genotype;
    genotype.alleles[1] = {1, 2};
    setAllele(genotype, 1, 1, 5);
    EXPECT_EQ(genotype.alleles[1], (Floats{1, 5}));
    // None of these calls names a gene that is present: position 2 is past the two genes of group
    // 1, and group 0 is empty. They must neither fail nor lengthen a list.
    setAllele(genotype, 5, 0, 7);
    setAllele(genotype, 1, 2, 7);
    setAllele(genotype, 0, 0, 7);
    EXPECT_EQ(genotype.alleles[1], (Floats{1, 5}));
    EXPECT_TRUE(genotype.alleles[0].empty());

    const Genotype copy = copyGenotypeWithSize(genotype, 3);
    EXPECT_DOUBLE_EQ(copy.size, 3);
    EXPECT_TRUE(sameAlleles(copy, genotype));
}

} // namespace
