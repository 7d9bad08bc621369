#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/checkpoint_archive.h"
#include "population/genetic_spectrum.h"
#include "population/genome_id.h"
#include "population/strategy_index_lookup.h"

// The haploid genome shared by the organisms of one polymorphic population:
// five gene groups (N, S, P, I, CH, group indexes 0..4) of allele spectra and
// the stored identifier that says which kind of population this is.
//
// Type codes select groups: 0 N, 1 S, 2 P, 3 I, 5 CH; 4 (phage genes) belongs
// to no group. Gene numbers count from 0 and must lie in 0..MAX_GENE_NUMBER,
// since each adds 2^number to its group's 32-bit mask; every message prints
// number + 1. Refusals are reported on the error stream and change nothing.
//
// Every cell holds a copy of the genome of each of its populations, so the
// genes of all five groups lie in one list, group after group, and the
// genome keeps where each group ends.
class PopulationGenome {
public:
    using GeneList = std::vector<GeneticSpectrumVector>;
    static constexpr int GROUP_COUNT = 5;
    static constexpr int MAX_GENE_NUMBER = 30;
    using GeneNumberLists = std::array<std::vector<int>, GROUP_COUNT>;
    using AlleleValueLists = std::array<std::vector<float>, GROUP_COUNT>;

    // Empty names stand for "SYMBIOTIC" and "SIMPLE". Genes whose number is
    // out of range are left out with a message.
    PopulationGenome(const std::string& trophicName, const std::string& synthesisName, const GeneList& nGenes,
                     const GeneList& sGenes, const GeneList& pGenes, const GeneList& iGenes, const GeneList& chGenes,
                     const StrategyIndexLookup& lookup);
    PopulationGenome(int trophicIndex, int synthesisIndex, const GeneList& nGenes, const GeneList& sGenes,
                     const GeneList& pGenes, const GeneList& iGenes, const GeneList& chGenes);

    const GenomeID& getID() const { return id_; }
    void setID(const GenomeID& id) { id_ = id; }

    // Mixes the other genome's spectra in, gene by gene in position order,
    // weighted by the two population sizes. Refused (with a message) when the
    // identifiers differ. Sizes are the caller's to update.
    void append(const PopulationGenome& other, double otherSize, double ownSize);

    // Adds toValue to the gene's spectrum with the given share. Returns
    // whether the gene was found.
    bool mutateGene(int type, int number, float fromValue, float toValue, float weight);

    // Same strategies and genes, each reduced to its dominant value.
    PopulationGenome monomorphicCopy() const;

    // -2 for a refused type, -1 for a missing gene.
    int getAllelesNumber(int type, int number) const;
    // -2.0 for a refused type, -1.0 for a missing gene.
    float getAlleleValue(int type, int number, int fromTop, int index) const;
    // Types 0, 1, 2 only. -2.0 for any other type, -1.0 for a missing gene.
    float getDominantValue(int type, int number) const;

    // Returns whether the gene was added.
    bool addGene(int type, int number, const std::vector<float>& values, const std::vector<float>& frequencies);
    // Lists indexed by group index; numbers[g][k] gets the single value
    // values[g][k]. Entries that cannot be added are reported and removed, so
    // on return both lists hold exactly the added genes.
    void addGenes(GeneNumberLists& numbers, AlleleValueLists& values);
    // Entries not in the genome are reported and removed, so on return the
    // lists hold exactly the deleted genes.
    void deleteGenes(GeneNumberLists& numbers);

    // These two take 0..3 as N, S, P, I and anything else as CH.
    int getGenesCount(int type) const {
        const int group = groupForCount(type);
        return static_cast<int>(groupEnd(group) - groupBegin(group));
    }
    // `index` must be a valid position in the group.
    const GeneticSpectrumVector& getGene(int type, int index) const {
        return genes_[groupBegin(groupForCount(type)) + static_cast<std::size_t>(index)];
    }
    GeneticSpectrumVector& getGene(int type, int index) {
        return genes_[groupBegin(groupForCount(type)) + static_cast<std::size_t>(index)];
    }

    // The gene with this number in the group of this type, or nullptr.
    const GeneticSpectrumVector* findGene(int type, int number) const;
    GeneticSpectrumVector* findGene(int type, int number);

    GeneList getProductionGenes() const {
        const std::span<const GeneticSpectrumVector> production = genesOf(2);
        return GeneList(production.begin(), production.end());
    }

    // Asks the processor to fetch the genes into the cache, for a reader that
    // will soon walk them.
    void prefetchGenes() const {
        const char* first = reinterpret_cast<const char*>(genes_.data());
        const char* last = reinterpret_cast<const char*>(genes_.data() + genes_.size());
        for (const char* line = first; line < last; line += kCacheLine) __builtin_prefetch(line);
    }

    // Numbers of the `size` genes at positions start..start+size-1 of the
    // group; empty (with a message) when the segment leaves the group.
    std::vector<int> getGenesNumbers(int type, int start, int size) const;

    // Group index for a type code (0..3 -> same, 5 -> 4), -1 for any other.
    static int groupOfType(int type);
    // Type code of a group index (4 -> 5).
    static int typeOfGroup(int group);

    // The checkpoint form: each group as a list of genes, then the
    // identifier.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);

private:
    static constexpr std::size_t kCacheLine = 64;
    static int groupForCount(int type) { return (type >= 0 && type <= 3) ? type : 4; }
    std::size_t groupBegin(int group) const { return group == 0 ? 0 : groupEnds_[group - 1]; }
    std::size_t groupEnd(int group) const { return groupEnds_[group]; }
    std::span<const GeneticSpectrumVector> genesOf(int group) const {
        return {genes_.data() + groupBegin(group), genes_.data() + groupEnd(group)};
    }
    std::span<GeneticSpectrumVector> genesOf(int group) {
        return {genes_.data() + groupBegin(group), genes_.data() + groupEnd(group)};
    }
    // Puts `gene` at the end of the group.
    void appendToGroup(int group, GeneticSpectrumVector gene);
    void fillGroups(const std::array<const GeneList*, GROUP_COUNT>& lists);
    void recomputeMasks();
    int32_t& maskOf(int group);
    int findPosition(int group, int number) const;

    GeneList genes_;
    // Position after the last gene of each group in genes_.
    std::array<std::uint32_t, GROUP_COUNT> groupEnds_{};
    GenomeID id_;
};
