#include "population/population_genome.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/checkpoint_types.h"
#include "support/capture_stderr.h"
#include "support/allele_list.h"

namespace {

using Floats = std::vector<float>;
using GeneList = PopulationGenome::GeneList;

// Registry positions as the strategy registries would give them.
StrategyIndexLookup fakeRegistries() {
    auto table = [](std::map<std::string, int> positions) {
        return [positions](const std::string& name) {
            auto found = positions.find(name);
            return found == positions.end() ? -1 : found->second;
        };
    };
    return {table({{"LIEBIG", 0}, {"SYMBIOTIC", 3}}), table({{"COMPLEX", 0}, {"SIMPLE", 1}})};
}

GeneticSpectrumVector gene(int number, int type, Floats values = {1}, Floats frequencies = {1},
                           const std::string& name = "g") {
    return GeneticSpectrumVector(number, std::move(values), std::move(frequencies), type, name);
}

// N genes 0 and 2, S gene 2, P gene 3, I gene 1, CH gene 0.
PopulationGenome sampleGenome() {
    return PopulationGenome(3, 1, {gene(0, 0), gene(2, 0, {1, 2}, {0.5f, 0.5f})}, {gene(2, 1)},
                            {gene(3, 2, {0.5f, 1}, {0.2f, 0.8f}, "Glucose")}, {gene(1, 3)}, {gene(0, 5)});
}

TEST(PopulationGenome, ConstructionFromNamesLooksUpStrategiesAndComputesMasks) {
    const PopulationGenome genome("", "", {gene(0, 0), gene(2, 0)}, {gene(1, 1)}, {gene(3, 2)}, {}, {gene(0, 5)},
                                  fakeRegistries());
    const GenomeID id = genome.getID();
    EXPECT_EQ(id.trophicStrategyId, 3);
    EXPECT_EQ(id.synthesisStrategyId, 1);
    EXPECT_EQ(id.nMask, 5);
    EXPECT_EQ(id.sMask, 2);
    EXPECT_EQ(id.pMask, 8);
    EXPECT_EQ(id.iMask, 0);
    EXPECT_EQ(id.vMask, 0);
    EXPECT_EQ(id.chMask, 1);
    EXPECT_EQ(genome.getGene(2, 0).getName(), "Pg");

    const PopulationGenome named("LIEBIG", "UNKNOWN", {}, {}, {}, {}, {}, fakeRegistries());
    EXPECT_EQ(named.getID().trophicStrategyId, 0);
    EXPECT_EQ(named.getID().synthesisStrategyId, -1);

    const PopulationGenome unwired("LIEBIG", "SIMPLE", {}, {}, {}, {}, {}, StrategyIndexLookup{});
    EXPECT_EQ(unwired.getID().trophicStrategyId, -1);
    EXPECT_EQ(unwired.getID().synthesisStrategyId, -1);
}

TEST(PopulationGenome, ConstructionLeavesOutGeneNumbersBeyondTheMask) {
    CaptureStderr errors;
    const PopulationGenome genome(0, 0, {gene(30, 0), gene(31, 0), gene(-1, 0)}, {}, {}, {}, {});
    EXPECT_EQ(genome.getGenesCount(0), 1);
    EXPECT_EQ(genome.getID().nMask, 1 << 30);
    EXPECT_EQ(errors.text(), "Gene number out of range: type = 0, num = 32 (allowed 1..31)\n"
                             "Gene number out of range: type = 0, num = 0 (allowed 1..31)\n");
}

TEST(PopulationGenome, CopiesAreDeep) {
    const PopulationGenome original = sampleGenome();
    PopulationGenome copy = original;
    copy.getGene(0, 1).addValue(7, 1);
    EXPECT_EQ(original.getAllelesNumber(0, 2), 2);
    EXPECT_EQ(copy.getAllelesNumber(0, 2), 3);
    EXPECT_EQ(copy.getID(), original.getID());
}

PopulationGenome oneGene(int number, float value) {
    return PopulationGenome(0, 1, {gene(number, 0, {value}, {1})}, {}, {}, {}, {});
}

TEST(PopulationGenome, AppendMixesSpectraBySize) {
    PopulationGenome own = oneGene(1, 1.0f);
    own.append(oneGene(1, 2.0f), 10, 990);
    const GeneticSpectrumVector& mixed = own.getGene(0, 0);
    ASSERT_EQ(mixed.getValuesCount(), 2);
    EXPECT_NEAR(mixed.getFrequencies()[0], 0.99f, 1e-6);
    EXPECT_NEAR(mixed.getFrequencies()[1], 0.01f, 1e-6);
    EXPECT_EQ(mixed.getName(), "g");
    EXPECT_EQ(own.getID(), oneGene(1, 1.0f).getID());

    // Into an empty population the arriving spectrum is taken over.
    PopulationGenome empty = oneGene(1, 1.0f);
    empty.append(oneGene(1, 2.0f), 50, 0);
    EXPECT_EQ(listOf(empty.getGene(0, 0).getFrequencies()), (Floats{0, 1}));
}

TEST(PopulationGenome, AppendRefusesADifferentIdentifier) {
    PopulationGenome own = oneGene(1, 1.0f);
    const PopulationGenome other = oneGene(2, 2.0f);
    CaptureStderr errors;
    own.append(other, 10, 10);
    EXPECT_EQ(errors.text(), "Can't append: genomes have different IDs (nothing is done)\n");
    EXPECT_EQ(listOf(own.getGene(0, 0).getValues()), Floats{1.0f});
    EXPECT_EQ(listOf(other.getGene(0, 0).getValues()), Floats{2.0f});
}

TEST(PopulationGenome, MutateGeneAddsTheValueOrReports) {
    PopulationGenome genome = sampleGenome();
    {
        CaptureStderr errors;
        EXPECT_TRUE(genome.mutateGene(1, 2, 1, 5, 0.25f));
        EXPECT_EQ(errors.text(), "");
    }
    EXPECT_EQ(listOf(genome.findGene(1, 2)->getValues()), (Floats{1, 5}));
    EXPECT_EQ(listOf(genome.findGene(1, 2)->getFrequencies()), (Floats{0.8f, 0.2f}));

    CaptureStderr errors;
    EXPECT_FALSE(genome.mutateGene(4, 0, 1, 5, 0.25f));
    EXPECT_FALSE(genome.mutateGene(1, 7, 1, 5, 0.25f));
    EXPECT_EQ(errors.text(), "No such type of gene: type = 4\nNo such gene: type = 1, num = 8\n");
}

TEST(PopulationGenome, QueriesReturnSentinelsWithTheirMessages) {
    const PopulationGenome genome = sampleGenome();
    struct Case {
        const char* query;
        std::function<float()> call;
        float expected;
        std::string message;
    };
    const Case cases[] = {
        {"alleles count", [&] { return float(genome.getAllelesNumber(0, 2)); }, 2, ""},
        {"alleles count, type 4", [&] { return float(genome.getAllelesNumber(4, 0)); }, -2,
         "PopulationGenome::getAllelesNumber: No such type of gene: type = 4\n"},
        {"alleles count, missing gene", [&] { return float(genome.getAllelesNumber(5, 3)); }, -1,
         "PopulationGenome::getAllelesNumber: No such gene: type = 5, num = 4\n"},
        {"allele from the top", [&] { return genome.getAlleleValue(2, 3, 1, 1); }, 1, ""},
        {"allele from the bottom", [&] { return genome.getAlleleValue(2, 3, 0, 0); }, 0.5f, ""},
        {"allele, type 6", [&] { return genome.getAlleleValue(6, 3, 1, 1); }, -2,
         "No such type of gene: type = 6\n"},
        {"allele, missing gene", [&] { return genome.getAlleleValue(3, 0, 1, 1); }, -1,
         "No such gene: type = 3, num = 1\n"},
        {"dominant", [&] { return genome.getDominantValue(2, 3); }, 1, ""},
        {"dominant of an I gene that exists", [&] { return genome.getDominantValue(3, 1); }, -2,
         "No such type of gene: type = 3\n"},
        {"dominant, missing gene", [&] { return genome.getDominantValue(0, 1); }, -1,
         "No such gene: type = 0, num = 2\n"},
    };
    for (const Case& c : cases) {
        CaptureStderr errors;
        EXPECT_FLOAT_EQ(c.call(), c.expected) << c.query;
        EXPECT_EQ(errors.text(), c.message) << c.query;
    }
}

TEST(PopulationGenome, AddGeneAppendsANamedGeneOrRefuses) {
    struct Case {
        int type, number;
        bool added;
        std::string message;
        std::string name;
        int32_t GenomeID::*mask;
        int32_t expectedMask;
    };
    const Case cases[] = {
        {5, 1, true, "", "Type 5, sub 2 (TRANSFERRED)", &GenomeID::chMask, 3},
        {2, 4, true, "", "PType 2, sub 5 (TRANSFERRED)", &GenomeID::pMask, 8 + 16},
        {0, 30, true, "", "Type 0, sub 31 (TRANSFERRED)", &GenomeID::nMask, 5 + (1 << 30)},
        {4, 0, false, "No such type of gene: type = 4\n", "", &GenomeID::vMask, 0},
        {1, 2, false, "Already has such gene: type = 1, num = 3\n", "", &GenomeID::sMask, 4},
        {3, 31, false, "Gene number out of range: type = 3, num = 32 (allowed 1..31)\n", "", &GenomeID::iMask, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", number " << c.number);
        PopulationGenome genome = sampleGenome();
        const int countBefore = genome.getGenesCount(c.type);
        CaptureStderr errors;
        EXPECT_EQ(genome.addGene(c.type, c.number, {1, 2}, {1, 3}), c.added);
        EXPECT_EQ(errors.text(), c.message);
        EXPECT_EQ(genome.getID().*c.mask, c.expectedMask);
        if (!c.added) {
            EXPECT_EQ(genome.getGenesCount(c.type), countBefore);
            continue;
        }
        const GeneticSpectrumVector& added = genome.getGene(c.type, countBefore);
        EXPECT_EQ(added.getNumber(), c.number);
        EXPECT_EQ(added.getType(), c.type);
        EXPECT_EQ(added.getName(), c.name);
        EXPECT_EQ(listOf(added.getFrequencies()), (Floats{0.25f, 0.75f}));
    }
}

TEST(PopulationGenome, AddGenesReportsAndTrimsWhatItCannotAdd) {
    PopulationGenome genome = sampleGenome();
    PopulationGenome::GeneNumberLists numbers{{{0, 4, 4}, {}, {6}, {40}, {1, 2}}};
    PopulationGenome::AlleleValueLists values{{{1, 2, 3}, {}, {0.7f}, {1}, {9}}};
    CaptureStderr errors;
    genome.addGenes(numbers, values);
    EXPECT_EQ(errors.text(), "Already has such gene: type = 0, num = 1\n"
                             "Already has such gene: type = 0, num = 5\n"
                             "Gene number out of range: type = 3, num = 41 (allowed 1..31)\n"
                             "No allele value for gene: type = 4, num = 3\n");
    EXPECT_EQ(numbers, (PopulationGenome::GeneNumberLists{{{4}, {}, {6}, {}, {1}}}));
    EXPECT_EQ(values, (PopulationGenome::AlleleValueLists{{{2}, {}, {0.7f}, {}, {9}}}));

    const GenomeID id = genome.getID();
    EXPECT_EQ(id.nMask, 5 + 16);
    EXPECT_EQ(id.pMask, 8 + 64);
    EXPECT_EQ(id.iMask, 2);
    EXPECT_EQ(id.chMask, 1 + 2);

    struct Added {
        int type, position, number;
        std::string name;
        float value;
    };
    const Added expected[] = {
        {0, 2, 4, "Type 0, sub 5 mult_transf", 2},
        {2, 1, 6, "PType 2, sub 7 mult_transf", 0.7f},
        {5, 1, 1, "Type 4, sub 2 mult_transf", 9},
    };
    for (const Added& a : expected) {
        const GeneticSpectrumVector& added = genome.getGene(a.type, a.position);
        EXPECT_EQ(added.getNumber(), a.number);
        EXPECT_EQ(added.getType(), a.type);
        EXPECT_EQ(added.getName(), a.name);
        EXPECT_EQ(listOf(added.getValues()), Floats{a.value});
        EXPECT_EQ(listOf(added.getFrequencies()), Floats{1});
    }
    EXPECT_EQ(genome.getGenesCount(0), 3);
}

TEST(PopulationGenome, DeleteGenesRemovesListedGenesAndKeepsTheRestInOrder) {
    PopulationGenome genome(0, 0, {gene(4, 0), gene(5, 0), gene(6, 0)}, {gene(2, 1)}, {}, {}, {});
    PopulationGenome::GeneNumberLists numbers{{{5}, {2, 7, 2}, {}, {}, {}}};
    CaptureStderr errors;
    genome.deleteGenes(numbers);
    EXPECT_EQ(errors.text(), "Deleting gene: type = 0, num = 6\n"
                             "Deleting gene: type = 1, num = 3\n"
                             "Can't delete gene: type = 1, num = 8 (not in genome)\n"
                             "Can't delete gene: type = 1, num = 3 (not in genome)\n");
    EXPECT_EQ(numbers, (PopulationGenome::GeneNumberLists{{{5}, {2}, {}, {}, {}}}));
    EXPECT_EQ(genome.getGenesNumbers(0, 0, 2), (std::vector<int>{4, 6}));
    EXPECT_EQ(genome.getGenesCount(1), 0);
    EXPECT_EQ(genome.getID().nMask, 16 + 64);
    EXPECT_EQ(genome.getID().sMask, 0);
}

// The numbers of every gene, group by group.
std::vector<std::vector<int>> numbersByGroup(const PopulationGenome& genome) {
    std::vector<std::vector<int>> numbers;
    for (int type : {0, 1, 2, 3, 5}) {
        numbers.emplace_back();
        for (int k = 0; k < genome.getGenesCount(type); ++k) numbers.back().push_back(genome.getGene(type, k).getNumber());
    }
    return numbers;
}

TEST(PopulationGenome, AddingOrDeletingInOneGroupLeavesTheOtherGroups) {
    // The groups lie one after another: a gene added to or deleted from one
    // group must not move a gene of another into or out of it.
    using Numbers = std::vector<std::vector<int>>;
    const Numbers before{{0, 2}, {2}, {3}, {1}, {0}};
    struct Case {
        int type, number;
        Numbers added, deleted;
    };
    const Case cases[] = {
        {0, 5, {{0, 2, 5}, {2}, {3}, {1}, {0}}, {{2}, {2}, {3}, {1}, {0}}},
        {1, 4, {{0, 2}, {2, 4}, {3}, {1}, {0}}, {{0, 2}, {}, {3}, {1}, {0}}},
        {2, 1, {{0, 2}, {2}, {3, 1}, {1}, {0}}, {{0, 2}, {2}, {}, {1}, {0}}},
        {3, 6, {{0, 2}, {2}, {3}, {1, 6}, {0}}, {{0, 2}, {2}, {3}, {}, {0}}},
        {5, 7, {{0, 2}, {2}, {3}, {1}, {0, 7}}, {{0, 2}, {2}, {3}, {1}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        PopulationGenome genome = sampleGenome();
        ASSERT_EQ(numbersByGroup(genome), before);
        CaptureStderr errors;
        ASSERT_TRUE(genome.addGene(c.type, c.number, {1}, {1}));
        EXPECT_EQ(numbersByGroup(genome), c.added);
        EXPECT_EQ(genome.findGene(c.type, c.number), &genome.getGene(c.type, genome.getGenesCount(c.type) - 1));

        // Deleting the group's first gene and the one just added.
        const int group = PopulationGenome::groupOfType(c.type);
        PopulationGenome::GeneNumberLists numbers;
        numbers[group] = {before[group].front(), c.number};
        genome.deleteGenes(numbers);
        EXPECT_EQ(numbersByGroup(genome), c.deleted);
    }
}

TEST(PopulationGenome, CheckpointFormIsEveryGroupAsAListThenTheIdentifier) {
    const PopulationGenome genome = sampleGenome();
    std::ostringstream written;
    {
        cereal::BinaryOutputArchive archive(written);
        archive(genome);
    }
    // The same bytes as five lists of genes and the identifier written
    // directly.
    std::ostringstream expected;
    {
        std::array<GeneList, PopulationGenome::GROUP_COUNT> groups;
        for (int g = 0; g < PopulationGenome::GROUP_COUNT; ++g) {
            const int type = PopulationGenome::typeOfGroup(g);
            for (int k = 0; k < genome.getGenesCount(type); ++k) groups[g].push_back(genome.getGene(type, k));
        }
        cereal::BinaryOutputArchive archive(expected);
        archive(groups, genome.getID());
    }
    EXPECT_EQ(written.str(), expected.str());

    PopulationGenome loaded(0, 0, {gene(9, 0)}, {}, {}, {}, {});
    {
        std::istringstream in(written.str());
        cereal::BinaryInputArchive archive(in);
        archive(loaded);
    }
    EXPECT_EQ(loaded.getID(), genome.getID());
    EXPECT_EQ(numbersByGroup(loaded), numbersByGroup(genome));
    for (int type : {0, 1, 2, 3, 5}) {
        for (int k = 0; k < genome.getGenesCount(type); ++k) {
            EXPECT_EQ(listOf(loaded.getGene(type, k).getValues()), listOf(genome.getGene(type, k).getValues()));
            EXPECT_EQ(loaded.getGene(type, k).getName(), genome.getGene(type, k).getName());
        }
    }
}

TEST(PopulationGenome, GetGenesNumbersReadsAContiguousSegment) {
    const PopulationGenome genome(0, 0, {gene(4, 0), gene(5, 0), gene(6, 0), gene(7, 0)}, {}, {}, {}, {});
    struct Case {
        int type, start, size;
        std::vector<int> expected;
        std::string message;
    };
    const std::string prefix = "PopulationGenome::getGenesNumbers: ";
    const Case cases[] = {
        {0, 1, 2, {5, 6}, ""},
        {0, 0, 4, {4, 5, 6, 7}, ""},
        {0, 2, 0, {}, ""},
        {0, 3, 2, {},
         prefix + "exceeding chromosome length: part size 2 + start position 3 greater than total number of genes 4\n"},
        {0, 4, 1, {}, prefix + "start position 4 greater than total number of genes 4\n"},
        {1, 0, 1, {}, prefix + "start position 0 greater than total number of genes 0\n"},
        {0, -1, 2, {}, prefix + "negative start position -1 or part size 2\n"},
        {0, 1, 2147483647, {},
         prefix + "exceeding chromosome length: part size 2147483647 + start position 1 greater than total number "
                  "of genes 4\n"},
        {4, 0, 1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", start " << c.start << ", size " << c.size);
        CaptureStderr errors;
        EXPECT_EQ(genome.getGenesNumbers(c.type, c.start, c.size), c.expected);
        EXPECT_EQ(errors.text(), c.message);
    }
}

TEST(PopulationGenome, CountAndPositionQueriesSendOtherTypesToChemotaxis) {
    const PopulationGenome genome = sampleGenome();
    const std::pair<int, int> counts[] = {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {-1, 1}};
    for (const auto& [type, count] : counts) EXPECT_EQ(genome.getGenesCount(type), count) << "type " << type;
    EXPECT_EQ(genome.getGene(4, 0).getType(), 5);

    GeneList production = genome.getProductionGenes();
    ASSERT_EQ(production.size(), 1u);
    EXPECT_EQ(production[0].getName(), "PGlucose");
}

TEST(PopulationGenome, MonomorphicCopyKeepsDominantValuesAndNames) {
    PopulationGenome source(2, 1, {gene(0, 0, {1, 2, 3}, {0.4f, 0.4f, 0.2f})}, {},
                            {gene(1, 2, {1, 2}, {0.3f, 0.7f}, "Glucose")}, {}, {});
    GenomeID infected = source.getID();
    infected.vMask = 6;
    source.setID(infected);

    const PopulationGenome copy = source.monomorphicCopy();
    EXPECT_EQ(listOf(copy.getGene(0, 0).getValues()), Floats{1});
    EXPECT_EQ(listOf(copy.getGene(0, 0).getFrequencies()), Floats{1});
    EXPECT_EQ(listOf(copy.getGene(2, 0).getValues()), Floats{2});
    EXPECT_EQ(copy.getGene(2, 0).getName(), "PGlucose");
    EXPECT_EQ(copy.getGene(2, 0).getNumber(), 1);
    EXPECT_EQ(copy.getGene(2, 0).getType(), 2);

    const GenomeID id = copy.getID();
    EXPECT_EQ(id.trophicStrategyId, 2);
    EXPECT_EQ(id.synthesisStrategyId, 1);
    EXPECT_EQ(id.nMask, 1);
    EXPECT_EQ(id.pMask, 2);
    EXPECT_EQ(id.vMask, 0);
    // The source is left as it was.
    EXPECT_EQ(source.getGene(0, 0).getValuesCount(), 3);
    EXPECT_EQ(source.getID().vMask, 6);
}

} // namespace
