#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "population/population_genome.h"
#include "space/spectra_merge.h"
#include "space/transport_buffers.h"
#include "support/allele_list.h"

namespace {

using Floats = std::vector<float>;

const float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// A genome whose only gene is one gene of the given type.
std::shared_ptr<PopulationGenome> oneGene(int type, Floats values, Floats frequencies) {
    PopulationGenome::GeneList gene{GeneticSpectrumVector(0, std::move(values), std::move(frequencies), type, "g")};
    PopulationGenome::GeneList none;
    // The constructor takes its gene lists in the order of types 0, 1, 2, 3 and 5, so type 4 has
    // no place here. A type other than 0, 1 or 5 would give a genome without genes, and a later
    // getGene(type, 0) would have nothing to return.
    return std::make_shared<PopulationGenome>(0, 0, type == 0 ? gene : none, type == 1 ? gene : none, none, none,
                                              type == 5 ? gene : none);
}

// One group of migrants: the spectrum of its single gene, how many organisms it stands for, and
// how they came. Kind 0 is used for carried organisms and kind 1 for swimmers, a difference the
// cases show for type 5 genes.
struct Arrival {
    Floats values, frequencies;
    double amount;
    uint8_t kind;
};

struct Case {
    const char* what;
    int type;
    Floats values, frequencies;
    std::vector<Arrival> arrivals;
    // Number of residents that move out; it lowers the final population size but carries no
    // spectrum of its own, so leavers are taken to have the resident shares.
    double leaving;
    Floats expectedValues, expectedFrequencies;
};

TEST(SpectraMerge, FoldsArrivingOrganismsIntoTheSpectra) {
    // 100 resident organisms carrying values 1 and 2 in equal shares.
    const std::vector<Case> cases{
        {"single value gene is left alone", 0, {1}, {1}, {{{5}, {1}, 100, 0}}, 0, {1}, {1}},
        {"same value raises its share", 0, {1, 2}, {0.5f, 0.5f}, {{{2}, {1}, 100, 0}}, 0, {1, 2}, {0.25f, 0.75f}},
        {"a value 0.0001 away is a new value",
         0, {1, 2}, {0.5f, 0.5f}, {{{2.0001f}, {1}, 100, 0}}, 0, {1, 2, 2.0001f}, {0.25f, 0.25f, 0.5f}},
        {"nothing in, some out: shares unchanged", 1, {1, 2}, {0.2f, 0.8f}, {}, 40, {1, 2}, {0.2f, 0.8f}},
        {"chemotaxis: carried organisms count", 5, {1, 2}, {0.5f, 0.5f}, {{{2}, {1}, 100, 0}}, 0, {1, 2}, {0.3f, 0.7f}},
        {"chemotaxis: swimmers do not count", 5, {1, 2}, {0.5f, 0.5f}, {{{2}, {1}, 100, 1}}, 0, {1, 2}, {0.5f, 0.5f}},
        {"chemotaxis: swimmers bring new values",
         5, {1, 2}, {0.5f, 0.5f}, {{{3}, {1}, 100, 1}}, 0, {1, 2, 3}, {0.3f, 0.3f, 0.4f}},
        {"the gene's own values pair by position",
         0, {1, 2}, {0.5f, 0.5f}, {{{1, 2}, {0.2f, 0.8f}, 100, 0}}, 0, {1, 2}, {0.35f, 0.65f}},
        {"as many values but others are not paired by position",
         0, {1, 2}, {0.5f, 0.5f}, {{{1, 3}, {0.2f, 0.8f}, 100, 0}}, 0, {1, 2, 3}, {0.35f, 0.25f, 0.4f}},
        {"own values and new ones from two records",
         0, {1, 2}, {0.5f, 0.5f}, {{{1, 2}, {0.2f, 0.8f}, 100, 0}, {{2, 3}, {0.5f, 0.5f}, 100, 0}}, 0,
         {1, 2, 3}, {70.0f / 300, 180.0f / 300, 50.0f / 300}},
        {"five values: own ones pair by position, others are new",
         0, {1, 2, 3, 4, 5}, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
         {{{1, 2, 3, 4, 5}, {0.1f, 0.1f, 0.2f, 0.2f, 0.4f}, 100, 0}, {{5, 6}, {0.5f, 0.5f}, 100, 0}}, 0,
         {1, 2, 3, 4, 5, 6}, {0.1f, 0.1f, 40.0f / 300, 40.0f / 300, 110.0f / 300, 50.0f / 300}},
        {"a value listed twice takes the share of its first place at both",
         0, {1, 1, 2}, {0.25f, 0.25f, 0.5f}, {{{1, 1, 2}, {0.1f, 0.3f, 0.6f}, 100, 0}}, 0, {1, 1, 2},
         {0.175f / 0.9f, 0.175f / 0.9f, 0.55f / 0.9f}},
        {"chemotaxis: swimmers with the gene's own values do not count",
         5, {1, 2}, {0.5f, 0.5f}, {{{1, 2}, {0.2f, 0.8f}, 100, 1}}, 0, {1, 2}, {0.5f, 0.5f}},
        {"-0 is the value 0", 0, {0, 2}, {0.5f, 0.5f}, {{{-0.0f, 2}, {0.2f, 0.8f}, 100, 0}}, 0, {0, 2},
         {0.35f, 0.65f}},
        // Not a number equals no value, not even itself: it takes no share
        // of the arriving one, whose copy of it joins nothing.
        {"a value that is not a number pairs with nothing",
         0, {1, kNotANumber}, {0.5f, 0.5f}, {{{1, kNotANumber}, {0.2f, 0.8f}, 100, 0}}, 0, {1, kNotANumber},
         {0.35f / 0.6f, 0.25f / 0.6f}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<PopulationGenome> genome = oneGene(c.type, c.values, c.frequencies);
        SpectraBuffer buffer(0, 0, 1);
        double after = 100 - c.leaving;
        SpectraStore sources;
        buffer.setStore(sources);
        for (const Arrival& arrival : c.arrivals) {
            const uint32_t source = sources.add(*oneGene(c.type, arrival.values, arrival.frequencies));
            buffer.addIncomingRecord(0, source, arrival.amount, arrival.kind);
            after += arrival.amount;
        }
        buffer.setOutgoing(0, c.leaving);
        SpectraMergeScratch scratch;
        mergeSpectra(*genome, buffer, 0, 100, after, scratch);
        const GeneticSpectrumVector& gene = genome->getGene(c.type, 0);
        ASSERT_EQ(gene.getValues().size(), c.expectedValues.size()) << c.what;
        for (std::size_t j = 0; j < c.expectedValues.size(); ++j) {
            if (std::isnan(c.expectedValues[j])) {
                EXPECT_TRUE(std::isnan(gene.getValues()[j])) << c.what << " " << j;
            } else {
                EXPECT_EQ(gene.getValues()[j], c.expectedValues[j]) << c.what << " " << j;
            }
        }
        ASSERT_EQ(gene.getFrequencies().size(), c.expectedFrequencies.size()) << c.what;
        for (std::size_t j = 0; j < c.expectedFrequencies.size(); ++j)
            EXPECT_NEAR(gene.getFrequencies()[j], c.expectedFrequencies[j], 1e-6) << c.what << " " << j;
    }
}

TEST(SpectraMerge, EachGeneOfSeveralTakesOnlyWhatArrivedWithIt) {
    // Two N genes and one S gene, merged from records read once for all of
    // them: one record carries every gene with the same values, the other
    // lacks the second N gene and brings a new S value.
    const auto genome = [](std::vector<std::pair<Floats, Floats>> n, std::pair<Floats, Floats> s) {
        PopulationGenome::GeneList nGenes;
        for (std::size_t g = 0; g < n.size(); ++g)
            nGenes.emplace_back(static_cast<int>(g), n[g].first, n[g].second, 0, "n");
        PopulationGenome::GeneList sGenes{GeneticSpectrumVector(0, s.first, s.second, 1, "s")};
        PopulationGenome::GeneList none;
        return PopulationGenome(0, 0, nGenes, sGenes, none, none, none);
    };
    PopulationGenome resident =
        genome({{{1, 2}, {0.5f, 0.5f}}, {{1, 2, 3}, {0.2f, 0.3f, 0.5f}}}, {{1, 2}, {0.5f, 0.5f}});
    SpectraStore sources;
    SpectraBuffer buffer(0, 0, 1);
    buffer.setStore(sources);
    buffer.addIncomingRecord(
        0, sources.add(genome({{{1, 2}, {0.2f, 0.8f}}, {{1, 2, 3}, {0.6f, 0.2f, 0.2f}}}, {{1, 2}, {0, 1}})), 100,
        MigrantRecord::CARRIED);
    buffer.addIncomingRecord(0, sources.add(genome({{{2}, {1}}}, {{2, 3}, {0.5f, 0.5f}})), 100,
                             MigrantRecord::CARRIED);
    SpectraMergeScratch scratch;
    mergeSpectra(resident, buffer, 0, 100, 300, scratch);

    const struct {
        int type, g;
        Floats values, frequencies;
    } expected[]{
        {0, 0, {1, 2}, {70.0f / 300, 230.0f / 300}},
        {0, 1, {1, 2, 3}, {0.4f, 0.25f, 0.35f}},
        {1, 0, {1, 2, 3}, {1.0f / 6, 4.0f / 6, 1.0f / 6}},
    };
    for (const auto& e : expected) {
        const GeneticSpectrumVector& gene = resident.getGene(e.type, e.g);
        EXPECT_EQ(listOf(gene.getValues()), e.values) << e.type << " " << e.g;
        ASSERT_EQ(gene.getFrequencies().size(), e.frequencies.size()) << e.type << " " << e.g;
        for (std::size_t j = 0; j < e.frequencies.size(); ++j)
            EXPECT_NEAR(gene.getFrequencies()[j], e.frequencies[j], 1e-6) << e.type << " " << e.g << " " << j;
    }
}

// A new value goes to its place in ascending order, at the front, in the middle or at the end. A
// value already there gains the weight instead: 3 goes from 0.5 to 0.5 + 0.25 = 0.75. The weights
// are not scaled back to a sum of 1; here they end at 1.85.
TEST(SpectraMerge, WeightedValuesGoInOrder) {
    GeneticSpectrumVector gene(0, {1, 3}, {0.5f, 0.5f}, 0, "g");
    insertWeightedValue(gene, 2, 0.1f);
    insertWeightedValue(gene, 0.5f, 0.2f);
    insertWeightedValue(gene, 4, 0.3f);
    insertWeightedValue(gene, 3, 0.25f);
    EXPECT_EQ(listOf(gene.getValues()), (Floats{0.5f, 1, 2, 3, 4}));
    EXPECT_EQ(listOf(gene.getFrequencies()), (Floats{0.2f, 0.5f, 0.1f, 0.75f, 0.3f}));
}

TEST(SpectraMerge, RecordsAreSortedBySlotInTheOrderTheyCame) {
    // The records a cell's commit makes, slots taking turns; a slot below 0
    // or beyond the largest is not recorded.
    std::vector<MigrantRecord> records;
    appendRecord(records, 0, 7, 1, MigrantRecord::CARRIED);
    appendRecord(records, 1, 7, 2, MigrantRecord::MOTILE);
    appendRecord(records, -1, 7, 9, MigrantRecord::CARRIED);
    appendRecord(records, 0, 9, 4, MigrantRecord::CARRIED);
    appendRecord(records, static_cast<int>(MigrantRecord::kMaxSlot) + 1, 7, 9, MigrantRecord::CARRIED);
    appendRecord(records, 1, 9, 6, MigrantRecord::CARRIED);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].kind, MigrantRecord::MOTILE);
    EXPECT_EQ(records[2].genome, 9u);

    const auto amounts = [](const std::vector<MigrantRecord>& list) {
        std::vector<double> seen;
        for (const MigrantRecord& record : list) seen.push_back(record.amount);
        return seen;
    };
    SpectraBuffer buffer(1, 1, 3);
    std::vector<MigrantRecord> sorted;
    std::vector<uint32_t> starts;
    buffer.sortIncoming(records, sorted, starts);
    EXPECT_EQ(amounts(sorted), (std::vector<double>{1, 4, 2, 6}));
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 2, 4, 4}));

    // A buffer filled by hand sorts its own the same way; reset, it holds none.
    for (const MigrantRecord& record : records)
        buffer.addIncomingRecord(static_cast<int>(record.slot), record.genome, record.amount, record.kind);
    EXPECT_EQ(amounts(buffer.getIncoming(1)), (std::vector<double>{2, 6}));
    buffer.sortIncoming(sorted, starts);
    EXPECT_EQ(amounts(sorted), (std::vector<double>{1, 4, 2, 6}));
    buffer.reset(1, 1, 2);
    buffer.sortIncoming(sorted, starts);
    EXPECT_TRUE(sorted.empty());
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 0, 0}));
}

TEST(SpectraMerge, BuffersReadEmptyBeyondTheirSlotsAndStartAfreshWhenReused) {
    SpectraBuffer buffer(1, 1, 1);
    EXPECT_TRUE(buffer.getIncoming(3).empty());
    EXPECT_EQ(buffer.getOutgoing(3), 0);
    EXPECT_EQ(buffer.getIncomingByValue(3).get(0.0f), 0);

    SpectraStore store;
    const uint32_t source = store.add(*oneGene(0, {1}, {1}));
    buffer.setStore(store);
    buffer.addIncomingRecord(0, source, 5, MigrantRecord::CARRIED);
    buffer.addIncomingByValue(0, 1.5f, 2);
    buffer.addIncomingByValue(0, 1.5f, 3);
    buffer.setOutgoing(0, 7);
    buffer.nsDelta()[0] = 4;
    EXPECT_EQ(buffer.getIncomingByValue(0).get(1.5f), 5);
    buffer.addPopulationSlot(source);
    EXPECT_EQ(buffer.getIncoming(1).size(), 1u);

    buffer.reset(1, 1, 2);
    EXPECT_TRUE(buffer.getIncoming(0).empty());
    EXPECT_TRUE(buffer.getIncoming(1).empty());
    EXPECT_TRUE(buffer.getIncomingByValue(0).empty());
    EXPECT_EQ(buffer.getOutgoing(0), 0);
    EXPECT_EQ(buffer.nsDelta()[0], 0);
    EXPECT_EQ(buffer.store(), nullptr);
}

TEST(SpectraMerge, TheStoreKeepsEachGenomesGroupsApart) {
    // Two genomes filled into one store at once, each into its own share, read
    // back group by group as they were; immunity genes are not kept.
    using GeneList = PopulationGenome::GeneList;
    const PopulationGenome first(0, 0, GeneList{GeneticSpectrumVector(0, {1, 2}, {0.25f, 0.75f}, 0, "n0"),
                                                GeneticSpectrumVector(3, {4}, {1}, 0, "n3")},
                                 GeneList{}, GeneList{GeneticSpectrumVector(1, {7, 8, 9}, {0.5f, 0.25f, 0.25f}, 2, "p1")},
                                 GeneList{GeneticSpectrumVector(2, {5}, {1}, 3, "i2")},
                                 GeneList{GeneticSpectrumVector(0, {0.5f, 1.5f}, {0.5f, 0.5f}, 5, "ch0")});
    const PopulationGenome second(0, 0, GeneList{}, GeneList{GeneticSpectrumVector(4, {6}, {1}, 1, "s4")}, GeneList{},
                                  GeneList{}, GeneList{});
    SpectraStore store;
    // An extent counts entries, genes and values, and serves both as a size and as a starting
    // position. The first genome counts 2 + 1 + 3 + 2 = 8 values in 4 genes, its type 3 gene being
    // left out.
    const SpectraStore::Extent own = SpectraStore::extentOf(first);
    EXPECT_EQ(own.genes, 4u);
    EXPECT_EQ(own.values, 8u);
    const SpectraStore::Extent other = SpectraStore::extentOf(second);
    store.resize({own.entries + other.entries, own.genes + other.genes, own.values + other.values});
    // Passing the first genome's extent as the start leaves room for it in front. The result is
    // the position just behind what was written, 8 + 1 = 9 values. The start also fixes the entry
    // number, so this genome is entry 1 although it is written first.
    EXPECT_EQ(store.put(own, second).values, own.values + other.values); // the later share first
    store.put({}, first);
    ASSERT_EQ(store.size(), 2u);

    struct Read {
        uint32_t entry;
        int type, gene;
        Floats values, frequencies;
    };
    // A gene is addressed by its place within its type's group, not by the number it was built
    // with: the gene numbered 3 is read at place 1.
    const std::vector<Read> reads{
        {0, 0, 0, {1, 2}, {0.25f, 0.75f}}, {0, 0, 1, {4}, {1}},         {0, 2, 0, {7, 8, 9}, {0.5f, 0.25f, 0.25f}},
        {0, 5, 0, {0.5f, 1.5f}, {0.5f, 0.5f}}, {1, 1, 0, {6}, {1}},
    };
    for (const Read& r : reads) {
        const auto values = store.values(r.entry, r.type, r.gene);
        const auto frequencies = store.frequencies(r.entry, r.type, r.gene);
        EXPECT_EQ(Floats(values.begin(), values.end()), r.values) << r.entry << " " << r.type;
        EXPECT_EQ(Floats(frequencies.begin(), frequencies.end()), r.frequencies) << r.entry << " " << r.type;
    }
    // The type 3 group counts 0 although the first genome has such a gene, and type 4 counts 0 as
    // well.
    const std::vector<std::array<int, 3>> counts{{0, 1, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 1}, {1, 5, 0}, {0, 4, 0}};
    for (const auto& [entry, type, count] : counts)
        EXPECT_EQ(store.genesCount(static_cast<uint32_t>(entry), type), count) << entry << " " << type;

    // Emptied for the next step, the store fills again from its start.
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    // The genomes go in the other way round, so the first now lies behind the second and its
    // values are read from new positions.
    EXPECT_EQ(store.add(second), 0u);
    EXPECT_EQ(store.add(first), 1u);
    const auto again = store.values(1, 5, 0);
    EXPECT_EQ(Floats(again.begin(), again.end()), (Floats{0.5f, 1.5f}));
    EXPECT_EQ(store.genesCount(0, 1), 1);
}

TEST(SpectraMerge, AGenomeGoesIntoAPartOnlyWithRoomForItAndTheMarkThatEndsThePart) {
    // A part of the store from `at` up to the start of the next part, which
    // already holds a genome. The genome put into the part needs one entry,
    // its genes and one gene more (the end of its last gene), and its values;
    // without all of that it stays out, and the next part is left intact.
    using GeneList = PopulationGenome::GeneList;
    using Extent = SpectraStore::Extent;
    const PopulationGenome twoGroups(
        0, 0, GeneList{GeneticSpectrumVector(0, {1, 2}, {0.25f, 0.75f}, 0, "n0")}, GeneList{}, GeneList{}, GeneList{},
        GeneList{GeneticSpectrumVector(0, {0.5f, 1.5f, 2.5f}, {0.5f, 0.25f, 0.25f}, 5, "c")});
    const PopulationGenome noGenes(0, 0, GeneList{}, GeneList{}, GeneList{}, GeneList{}, GeneList{});
    const PopulationGenome next(0, 0, GeneList{}, GeneList{GeneticSpectrumVector(4, {6}, {1}, 1, "s4")}, GeneList{},
                                GeneList{}, GeneList{});
    struct Case {
        const char* what;
        const PopulationGenome& genome;
        Extent room;
        bool fits;
    };
    const std::vector<Case> cases{
        {"just enough", twoGroups, {1, 3, 5}, true},
        {"no room for the end of the last gene", twoGroups, {1, 2, 5}, false},
        {"one value short", twoGroups, {1, 3, 4}, false},
        {"no entry", twoGroups, {0, 3, 5}, false},
        {"no genes: the end mark alone", noGenes, {1, 1, 0}, true},
        {"no genes and no room for the mark", noGenes, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const Extent at{1, 2, 3};
        Extent end = at;
        end += c.room;
        SpectraStore store;
        store.resize({end.entries + 1, end.genes + 1, end.values + 1});
        store.endPart(store.put(end, next));

        Extent place = at;
        EXPECT_EQ(store.putWithin(place, end, c.genome), c.fits) << c.what;
        Extent after = at;
        if (c.fits) after += SpectraStore::extentOf(c.genome);
        EXPECT_EQ(place, after) << c.what;
        if (c.fits) {
            store.endPart(place);
            EXPECT_EQ(store.genesCount(static_cast<uint32_t>(at.entries), 5), c.genome.getGenesCount(5)) << c.what;
            if (c.genome.getGenesCount(5) > 0) {
                const auto last = store.frequencies(static_cast<uint32_t>(at.entries), 5, 0);
                EXPECT_EQ(Floats(last.begin(), last.end()), (Floats{0.5f, 0.25f, 0.25f})) << c.what;
            }
        }
        const auto kept = store.values(static_cast<uint32_t>(end.entries), 1, 0);
        EXPECT_EQ(Floats(kept.begin(), kept.end()), (Floats{6})) << c.what;
    }
}

} // namespace
