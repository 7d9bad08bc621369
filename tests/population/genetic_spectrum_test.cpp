#include "population/genetic_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/capture_stderr.h"

namespace {

using Floats = std::vector<float>;

GeneticSpectrumVector spectrum(Floats values, Floats frequencies) {
    return GeneticSpectrumVector(0, std::move(values), std::move(frequencies), 1, "S1");
}

// Both lengths are asserted first because the loop indexes all four lists with one counter. A
// mismatch leaves this helper at once, though the calling test goes on.
void expectSpectrum(const GeneticSpectrumVector& gene, const Floats& values, const Floats& frequencies) {
    ASSERT_EQ(gene.getValues().size(), values.size());
    ASSERT_EQ(gene.getFrequencies().size(), frequencies.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_FLOAT_EQ(gene.getValues()[i], values[i]) << "value " << i;
        EXPECT_NEAR(gene.getFrequencies()[i], frequencies[i], 1e-6) << "frequency " << i;
    }
}

// The weight counts against the present alleles, which together weigh 1. Adding 2.0 with weight
// 0.25 to a single allele divides by 1.25 and gives 0.8 and 0.2.
struct AddValueCase {
    const char* scenario;
    Floats values, frequencies;
    float added, weight;
    Floats expectedValues, expectedFrequencies;
};

TEST(GeneticSpectrumVector, AddValueInsertsInOrderOrRaisesTheMatchingAllele) {
    // When a value matches, only its frequency grows: 2.009 joins 2, giving (0.5 + 1) / 2 = 0.75,
    // while its neighbours drop from 0.25 to 0.125.
    const AddValueCase cases[] = {
        {"within tolerance of the only value", {1.0f}, {1}, 1.005f, 0.5f, {1.0f}, {1.0f}},
        {"above the largest value", {1.0f}, {1}, 2.0f, 0.25f, {1.0f, 2.0f}, {0.8f, 0.2f}},
        {"below the smallest value", {1, 2}, {0.5f, 0.5f}, 0.5f, 1, {0.5f, 1, 2}, {0.5f, 0.25f, 0.25f}},
        {"between two values", {1, 3}, {0.5f, 0.5f}, 2, 1, {1, 2, 3}, {0.25f, 0.5f, 0.25f}},
        {"just past the tolerance, in the middle", {1, 3}, {0.5f, 0.5f}, 1.02f, 1, {1, 1.02f, 3},
         {0.25f, 0.5f, 0.25f}},
        {"within tolerance of a middle value", {1, 2, 3}, {0.25f, 0.5f, 0.25f}, 2.009f, 1, {1, 2, 3},
         {0.125f, 0.75f, 0.125f}},
        {"at the end within tolerance of the largest", {1, 2}, {0.5f, 0.5f}, 2.005f, 1, {1, 2}, {0.25f, 0.75f}},
    };
    for (const AddValueCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        GeneticSpectrumVector gene = spectrum(c.values, c.frequencies);
        gene.addValue(c.added, c.weight);
        expectSpectrum(gene, c.expectedValues, c.expectedFrequencies);

        // A mutant value is added the same way; the value it came from plays no part.
        GeneticSpectrumVector mutated = spectrum(c.values, c.frequencies);
        mutated.addMutantValue(-7.0f, c.added, c.weight);
        expectSpectrum(mutated, c.expectedValues, c.expectedFrequencies);
    }
}

// The weight is the size of the other population divided by the own one. Each frequency becomes
// (own + weight * other) / (1 + weight), so weight 3 turns one allele on each side into 0.25 and
// 0.75.
struct MergeCase {
    const char* scenario;
    Floats ownValues, ownFrequencies, otherValues, otherFrequencies;
    float weight;
    Floats expectedValues, expectedFrequencies;
};

TEST(GeneticSpectrumVector, MergeGivesTheSizeWeightedMixture) {
    // An own size of 0 makes the weight infinite, where the formula would give infinity /
    // infinity. The other's frequencies are then taken as they are, and own value 1 remains with
    // frequency 0.
    const float infinity = std::numeric_limits<float>::infinity();
    // Two sizes of 0 give 0 / 0, hence a weight that is not a number.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const MergeCase cases[] = {
        {"values within tolerance are one allele", {1.0f}, {1}, {1.004f}, {1}, 1, {1.0f}, {1}},
        {"disjoint values, three times as many others", {1}, {1}, {3}, {1}, 3, {1, 3}, {0.25f, 0.75f}},
        {"interleaved lists", {1, 3}, {0.5f, 0.5f}, {2, 4}, {0.5f, 0.5f}, 1, {1, 2, 3, 4},
         {0.25f, 0.25f, 0.25f, 0.25f}},
        {"own values beyond the other's", {1, 5, 6}, {0.5f, 0.25f, 0.25f}, {1}, {1}, 1, {1, 5, 6},
         {0.75f, 0.125f, 0.125f}},
        {"a single own value still mixes", {1}, {1}, {1, 2}, {0.5f, 0.5f}, 1, {1, 2}, {0.75f, 0.25f}},
        {"empty own population takes the other spectrum", {1, 2}, {0.5f, 0.5f}, {2, 3}, {0.4f, 0.6f}, infinity,
         {1, 2, 3}, {0, 0.4f, 0.6f}},
        {"a weight that is not a number changes nothing", {1, 2}, {0.5f, 0.5f}, {3}, {1}, notANumber, {1, 2},
         {0.5f, 0.5f}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        GeneticSpectrumVector own = spectrum(c.ownValues, c.ownFrequencies);
        const GeneticSpectrumVector other = spectrum(c.otherValues, c.otherFrequencies);
        own.merge(other, c.weight);
        expectSpectrum(own, c.expectedValues, c.expectedFrequencies);
        expectSpectrum(other, c.otherValues, c.otherFrequencies);
    }
}

TEST(GeneticSpectrumVector, MergeWithItselfIsSafe) {
    GeneticSpectrumVector gene = spectrum({1, 2}, {0.25f, 0.75f});
    // Source and target are the same lists here, so merge must not read a frequency it has already
    // overwritten. Mixing two equal halves has to return the input.
    gene.merge(gene, 1.0f);
    expectSpectrum(gene, {1, 2}, {0.25f, 0.75f});
}

TEST(GeneticSpectrumVector, GetValueAtCountsFromEitherEnd) {
    const GeneticSpectrumVector gene = spectrum({1, 2, 3}, {0.2f, 0.3f, 0.5f});
    struct Case {
        int fromTop, index;
        float expected;
    };
    // With fromTop 1 the index starts at 1 from the largest value, and 0 or -1 gives the smallest.
    // With fromTop 0 it starts at 0 from the smallest, and an index outside the list, negative
    // ones included, gives the largest. A fromTop of -1 counts like 0.
    const Case cases[] = {
        {1, 1, 3}, {1, 2, 2}, {1, 0, 1}, {1, 3, 1}, {1, -1, 1},
        {0, 0, 1}, {0, 2, 3}, {0, 5, 3}, {0, -1, 3}, {-1, 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(gene.getValueAt(c.fromTop, c.index), c.expected)
            << "fromTop " << c.fromTop << ", index " << c.index;
    }
}

TEST(GeneticSpectrumVector, SampleValueWalksTheRunningSum) {
    const GeneticSpectrumVector gene = spectrum({1, 2, 3}, {0.2f, 0.3f, 0.5f});
    // The running sums are 0.2, 0.5 and 1.0, and a draw equal to a sum still belongs to that
    // value: 0.2 gives 1, while 0.21 gives 2.
    const std::pair<float, float> cases[] = {{0.0f, 1}, {0.2f, 1}, {0.21f, 2}, {0.5f, 2}, {0.51f, 3}, {1.0f, 3}};
    for (const auto& [x, expected] : cases) EXPECT_FLOAT_EQ(gene.sampleValue(x), expected) << "x " << x;

    // Frequencies that fall short of 1: a draw past their sum takes the largest value.
    GeneticSpectrumVector raw = spectrum({1, 2}, {1, 1});
    // Set after construction, which would have scaled 0.3 and 0.3 to 0.5 each. The sum is 0.6,
    // below the draw of 0.9.
    for (float& f : raw.frequencies()) f = 0.3f;
    EXPECT_FLOAT_EQ(raw.sampleValue(0.9f), 2);
}

TEST(GeneticSpectrumVector, DominantValueIsTheFirstOfHighestFrequency) {
    struct Case {
        Floats frequencies;
        float expected;
    };
    const Case cases[] = {
        {{0.4f, 0.4f, 0.2f}, 1}, {{0.2f, 0.5f, 0.3f}, 2}, {{0.1f, 0.2f, 0.7f}, 3}, {{0, 0, 0}, 1}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(spectrum({1, 2, 3}, c.frequencies).getDominantValue(), c.expected);
    }
}

TEST(GeneticSpectrumVector, ConstructionNormalisesFrequenciesUnlessTheySumToZero) {
    expectSpectrum(spectrum({1, 2}, {2, 6}), {1, 2}, {0.25f, 0.75f});
    // A zero sum is left alone, as scaling would divide by 0.
    expectSpectrum(spectrum({1, 2}, {0, 0}), {1, 2}, {0, 0});

    const GeneticSpectrumVector single(4, 2.5f, 3, "IM5");
    expectSpectrum(single, {2.5f}, {1});
    EXPECT_EQ(single.getNumber(), 4);
    EXPECT_EQ(single.getType(), 3);
    EXPECT_FLOAT_EQ(single.getMinValue(), 0.05f);
    EXPECT_FLOAT_EQ(single.getMaxValue(), 100.0f);
    EXPECT_FLOAT_EQ(single.getTolerance(), 0.01f);
    EXPECT_EQ(single.getValuesCount(), 1);
}

TEST(GeneticSpectrumVector, ProductionGenesGetThePrefixOnConstructionOnly) {
    const GeneticSpectrumVector fromList(1, Floats{1}, Floats{1}, 2, "Glucose");
    const GeneticSpectrumVector fromValue(1, 1.0f, 2, "Glucose");
    EXPECT_EQ(fromList.getName(), "PGlucose");
    EXPECT_EQ(fromValue.getName(), "PGlucose");
    EXPECT_EQ(GeneticSpectrumVector(1, 1.0f, 1, "Glucose").getName(), "Glucose");

    // A copy takes the stored name as it is; adding the prefix again would give PPGlucose.
    const GeneticSpectrumVector copied(fromList);
    EXPECT_EQ(copied.getName(), "PGlucose");
    GeneticSpectrumVector assigned(0, 1.0f, 0, "N1");
    assigned = fromValue;
    EXPECT_EQ(assigned.getName(), "PGlucose");
    EXPECT_EQ(assigned.getType(), 2);
}

TEST(GeneticSpectrumVector, CopiesAreIndependent) {
    GeneticSpectrumVector original = spectrum({1, 2}, {0.5f, 0.5f});
    GeneticSpectrumVector copy = original;
    copy.addValue(3, 1);
    expectSpectrum(original, {1, 2}, {0.5f, 0.5f});
    EXPECT_EQ(copy.getValuesCount(), 3);
}

TEST(GeneticSpectrumVector, CopiesMovesAndGrowthKeepTheAllelesOnEitherSideOfTheInlineRoom) {
    // Genes of a few alleles keep them in the object, larger ones on the
    // heap; every copy, move and assignment between the two must carry them.
    const auto make = [](std::size_t count) {
        Floats values, frequencies;
        for (std::size_t k = 0; k < count; ++k) {
            values.push_back(float(k + 1));
            frequencies.push_back(1);
        }
        return spectrum(values, frequencies);
    };
    const auto expectCount = [](const GeneticSpectrumVector& gene, std::size_t count) {
        ASSERT_EQ(gene.getValuesCount(), static_cast<int>(count));
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_EQ(gene.getValues()[k], float(k + 1)) << k;
            EXPECT_FLOAT_EQ(gene.getFrequencies()[k], 1.0f / float(count)) << k;
        }
    };
    const std::size_t limit = GeneticSpectrumVector::INLINE_ALLELES + 2;
    for (std::size_t from = 0; from <= limit; ++from) {
        SCOPED_TRACE(std::to_string(from) + " alleles");
        const GeneticSpectrumVector source = make(from);
        GeneticSpectrumVector copy(source);
        expectCount(copy, from);
        GeneticSpectrumVector moved(std::move(copy));
        expectCount(moved, from);
        for (std::size_t to = 0; to <= limit; ++to) {
            SCOPED_TRACE("into a gene of " + std::to_string(to));
            GeneticSpectrumVector assigned = make(to);
            assigned = source;
            expectCount(assigned, from);
            GeneticSpectrumVector moveAssigned = make(to);
            moveAssigned = make(from);
            expectCount(moveAssigned, from);
        }
        expectCount(source, from);

        // One more allele, past the inline room when there was just enough.
        GeneticSpectrumVector added = source;
        added.insertAllele(from, float(from + 1), 1);
        ASSERT_EQ(added.getValuesCount(), static_cast<int>(from + 1));
        EXPECT_EQ(added.getValues()[from], float(from + 1));
        for (std::size_t k = 0; k < from; ++k) EXPECT_EQ(added.getValues()[k], float(k + 1));
    }
}

TEST(GeneticSpectrumVector, ChangingTheDescriptionOfOneCopyLeavesTheOthers) {
    // Copies share what describes the gene; a change made through one of
    // them must not reach the gene it was copied from, nor a copy of that
    // gene made by assignment.
    struct Case {
        const char* field;
        void (*change)(GeneticSpectrumVector&);
    };
    const Case cases[] = {
        {"min value", [](GeneticSpectrumVector& g) { g.setMinValue(7); }},
        {"max value", [](GeneticSpectrumVector& g) { g.setMaxValue(8); }},
        {"tolerance", [](GeneticSpectrumVector& g) { g.setTolerance(0.5f); }},
        {"name", [](GeneticSpectrumVector& g) { g.setName("other"); }},
        {"type", [](GeneticSpectrumVector& g) { g.setType(3); }},
        {"number", [](GeneticSpectrumVector& g) { g.setNumber(9); }},
    };
    auto same = [](const GeneticSpectrumVector& a, const GeneticSpectrumVector& b) {
        return a.getMinValue() == b.getMinValue() && a.getMaxValue() == b.getMaxValue() &&
               a.getTolerance() == b.getTolerance() && a.getName() == b.getName() && a.getType() == b.getType() &&
               a.getNumber() == b.getNumber();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const GeneticSpectrumVector original = spectrum({1, 2}, {0.5f, 0.5f});
        const GeneticSpectrumVector reference(0, Floats{1, 2}, Floats{0.5f, 0.5f}, 1, "S1");
        GeneticSpectrumVector changed = original;
        GeneticSpectrumVector assigned(3, 1.0f, 0, "N");
        assigned = original;
        c.change(changed);
        EXPECT_FALSE(same(changed, reference));
        EXPECT_TRUE(same(original, reference));
        EXPECT_TRUE(same(assigned, reference));
        // The changed copy keeps its change when copied on.
        const GeneticSpectrumVector passedOn = changed;
        EXPECT_TRUE(same(passedOn, changed));
        expectSpectrum(changed, {1, 2}, {0.5f, 0.5f});
    }
}

TEST(GeneticSpectrumVector, UnpairedAllelesAreDroppedWithAWarning) {
    CaptureStderr errors;
    const GeneticSpectrumVector gene(0, Floats{1, 2, 3}, Floats{1, 3}, 1, "S1");
    expectSpectrum(gene, {1, 2}, {0.25f, 0.75f});
    EXPECT_EQ(errors.text(), "Warning! Gene S1: 3 allele values but 2 frequencies; the unpaired entries are dropped\n");
}

TEST(GeneticSpectrumVector, QueriesOnAnEmptySpectrumDoNotReadPastIt) {
    const GeneticSpectrumVector empty(0, Floats{}, Floats{}, 1, "S1");
    EXPECT_EQ(empty.getValuesCount(), 0);
    EXPECT_EQ(empty.getDominantValue(), 0.0f);
    EXPECT_EQ(empty.getValueAt(1, 1), 0.0f);
    EXPECT_EQ(empty.sampleValue(0.5f), 0.0f);

    GeneticSpectrumVector grown = empty;
    grown.addValue(2, 1);
    // The empty list still weighs 1 in the division, so the new allele gets 1 / (1 + 1) = 0.5.
    expectSpectrum(grown, {2}, {0.5f});
}

} // namespace
