#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "population/genotype.h"
#include "population/population_genome.h"
#include "space/unfilled_vector.h"

class PolymorphPopulation;

// Amounts of organisms keyed by an allele value, ascending by value; a value
// matches only an exactly equal key. A flat list: it holds a handful of
// entries and keeps its storage when cleared.
class ValueAmounts {
public:
    void add(float value, double amount);
    // 0 for a value that is not a key.
    double get(float value) const;
    const std::vector<std::pair<float, double>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<float, double>> entries_;
};

// The allele spectra that the merges of the spectra model read from arriving
// organisms (the genes of the N, S, P and chemotaxis groups), of the
// populations whose organisms may move in a lattice step, as they were when
// the step began. Values and frequencies lie end to end in two lists, gene
// after gene and population after population, so that records name their
// population's genome by its position here and no genome is copied. The
// storage is kept from step to step.
//
// Several threads fill the store at once in parts, each part holding the
// genomes of one thread's cells end to end. A part has room for what its
// thread stored when the parts were laid out and a little more, so that the
// parts stay where they are while what they hold varies from step to step;
// what a part leaves unused is never read, since genomes are only reached
// through their positions.
class SpectraStore {
public:
    // Position of no genome: records that carry none.
    static constexpr uint32_t kNone = UINT32_MAX;

    // A number of genomes, of their genes and of their allele values; a
    // place in the store.
    struct Extent {
        uint64_t entries = 0;
        uint64_t genes = 0;
        uint64_t values = 0;
        Extent& operator+=(const Extent& other) {
            entries += other.entries;
            genes += other.genes;
            values += other.values;
            return *this;
        }
        bool operator==(const Extent&) const = default;
    };
    // What one genome takes.
    static Extent extentOf(const PopulationGenome& genome);
    // Makes room for exactly `extent` (what is held is overwritten), so that
    // separate parts can be filled at once by put.
    void resize(const Extent& extent);
    // Copies the genome's spectra to `at`, which must lie within the size
    // given to resize; returns the place after it.
    Extent put(const Extent& at, const PopulationGenome& genome);
    // Copies the genome's spectra to `at` and moves `at` past them if they
    // end before `end` with room left there to mark the end of their last
    // gene (see endPart); otherwise leaves `at` as it was and returns false.
    bool putWithin(Extent& at, const Extent& end, const PopulationGenome& genome);
    // Marks the end of the last gene put before `at`, where no genome put
    // after it follows.
    void endPart(const Extent& at) { geneStart_[at.genes] = static_cast<uint32_t>(at.values); }
    // Appends a copy of the genome's spectra; returns its position.
    uint32_t add(const PopulationGenome& genome);
    // Empties the store, keeping its storage.
    void clear();
    std::size_t size() const { return entries_.size(); }

    // Lays the store out in parts, part k with room for used[k] and its end
    // mark, and some more; what was held is overwritten. Each part is then
    // filled from its start by putWithin up to its end and closed by endPart.
    void divide(std::span<const Extent> used);
    // Number of parts since the last divide; 0 once resized, cleared or
    // added to.
    std::size_t parts() const { return parts_.empty() ? 0 : parts_.size() - 1; }
    const Extent& partStart(std::size_t k) const { return parts_[k]; }
    const Extent& partEnd(std::size_t k) const { return parts_[k + 1]; }

    // Number of genes of the group of `type` (0, 1, 2 or 5) in the genome at
    // `entry`; 0 for any other type.
    int genesCount(uint32_t entry, int type) const {
        const int group = slotOf(type);
        return group < 0 ? 0 : static_cast<int>(entries_[entry].gene[group + 1] - entries_[entry].gene[group]);
    }
    // Values and frequencies of gene g of that group; g must be below
    // genesCount.
    std::span<const float> values(uint32_t entry, int type, int g) const {
        return valuesAt(firstGene(entry, type) + static_cast<uint32_t>(g));
    }
    std::span<const float> frequencies(uint32_t entry, int type, int g) const {
        return frequenciesAt(firstGene(entry, type) + static_cast<uint32_t>(g));
    }

    // The same for a reader that takes several genes of one genome: the
    // place of gene g of the group in the store is firstGene(entry, type) + g,
    // for g below genesCount.
    uint32_t firstGene(uint32_t entry, int type) const { return entries_[entry].gene[slotOf(type)]; }
    // Values and frequencies of the gene at place `gene` (see firstGene).
    std::span<const float> valuesAt(uint32_t gene) const {
        return {alleles_.data() + 2 * std::size_t{geneStart_[gene]}, geneStart_[gene + 1] - geneStart_[gene]};
    }
    std::span<const float> frequenciesAt(uint32_t gene) const {
        const uint32_t count = geneStart_[gene + 1] - geneStart_[gene];
        return {alleles_.data() + 2 * std::size_t{geneStart_[gene]} + count, count};
    }

private:
    static constexpr int kGroups = 4;
    static constexpr std::array<int, kGroups> kTypes{0, 1, 2, 5};
    static int slotOf(int type) { return type >= 0 && type <= 2 ? type : type == 5 ? 3 : -1; }
    // First gene of each group of a genome; the end of its genes last.
    struct Entry {
        std::array<uint32_t, kGroups + 1> gene;
    };
    // Written by put before they are read: resize leaves them unwritten.
    UnfilledVector<Entry> entries_;
    // First value of each gene, counted in values; the end of the values
    // last.
    UnfilledVector<uint32_t> geneStart_{0};
    // Each gene's values, then its frequencies: a gene starting at value v
    // lies from 2v on, so that a merge reading both finds them together.
    UnfilledVector<float> alleles_;
    // Where each part starts; the end of the last part last.
    std::vector<Extent> parts_;
};

// Organisms that entered a cell for one population in the spectra model.
// The genome is the one their population had at the lattice step, at its
// position in the step's SpectraStore, which the organism transport keeps
// until the post-step has committed every cell; records of one population
// name the same position.
struct MigrantRecord {
    static constexpr uint8_t CARRIED = 0; // by flow or diffusion
    static constexpr uint8_t MOTILE = 1;  // by motility with chemotaxis
    // Slots beyond this are not recorded.
    static constexpr uint32_t kMaxSlot = (1u << 24) - 1;
    double amount = 0;
    uint32_t genome = SpectraStore::kNone;
    uint32_t kind : 8 = CARRIED;
    // The slot of the population the organisms entered.
    uint32_t slot : 24 = 0;
};

// Appends the record of `amount` organisms entering slot `slot` with the
// genome at `genome`; a slot beyond kMaxSlot (or below 0) is not recorded.
void appendRecord(std::vector<MigrantRecord>& records, int slot, uint32_t genome, double amount, uint8_t kind);

// Everything that moves into or out of one cell during a lattice step; the
// post-step commits it. Slots of populations are indexed by the population's
// position in the cell's community.
//
// Buffers are reused from one iteration to the next: reset() makes a buffer
// equal to a freshly built one while keeping its storage.
class CellBuffer {
public:
    CellBuffer(int nsCount, int ssCount, int populationCount);
    virtual ~CellBuffer() = default;
    CellBuffer(const CellBuffer&) = delete;
    CellBuffer& operator=(const CellBuffer&) = delete;

    virtual void reset(int nsCount, int ssCount, int populationCount);
    // Drops what the buffer refers to (shared genomes) once it is committed.
    virtual void release() {}

    // What the cell gains (below 0: loses) of each nonspecific and of each
    // specific substrate.
    std::span<float> nsDelta() { return {deltas_.data(), nsCount_}; }
    std::span<const float> nsDelta() const { return {deltas_.data(), nsCount_}; }
    std::span<float> ssDelta() { return std::span<float>(deltas_).subspan(nsCount_); }
    std::span<const float> ssDelta() const { return std::span<const float>(deltas_).subspan(nsCount_); }
    // Gives the two lists these lengths; the caller writes every value.
    void resizeDeltas(std::size_t nsCount, std::size_t ssCount) {
        deltas_.resize(nsCount + ssCount);
        nsCount_ = nsCount;
    }

protected:
    int populationCount_ = 0;

private:
    // Both lists in one: the nonspecific substrates', then the specific ones'.
    std::vector<float> deltas_;
    std::size_t nsCount_ = 0;
};

// The genotypes of the populations as they were when a lattice step moved
// them, their allele values end to end in one list. Records of moving
// organisms name their genotype by its position here, so the populations may
// change during the post-step while the records still read what moved. The
// storage is kept from step to step.
class GenotypeStore {
public:
    void clear() {
        values_.clear();
        entries_.clear();
    }
    // Position of the copy of the genotype's alleles.
    uint32_t add(const Genotype& genotype);

    // A number of genotypes and of their allele values; a place in the store.
    struct Extent {
        uint64_t entries = 0;
        uint64_t values = 0;
    };
    static uint64_t valueCount(const Genotype& genotype);
    // Makes room for exactly `extent` (what is held is overwritten), so that
    // separate parts can be filled at once by put.
    void resize(const Extent& extent);
    // Copies the genotype's alleles to `at`, which must lie within the size
    // given to resize; returns the place after it.
    Extent put(const Extent& at, const Genotype& genotype);
    std::size_t size() const { return entries_.size(); }
    // The alleles of group `group` of the genotype at `position`.
    std::span<const float> alleles(uint32_t position, int group) const {
        const Entry& entry = entries_[position];
        return {values_.data() + entry.offset[group], entry.offset[group + 1] - entry.offset[group]};
    }
    // sameAlleles of the genotype at `position` and `genotype`.
    bool sameAs(uint32_t position, const Genotype& genotype) const;
    // The same of the genotypes at `position` and at `other`, the second
    // standing for the genotype whose copy it is.
    bool sameAs(uint32_t position, uint32_t other) const;
    // Whether the genotypes at the two positions hold exactly the same values.
    bool identical(uint32_t position, uint32_t other) const;
    // A genotype of its own with the alleles at `position` and this size.
    Genotype copy(uint32_t position, double size) const;

private:
    struct Entry {
        std::array<uint32_t, PopulationGenome::GROUP_COUNT + 1> offset;
    };
    // Written by put or add before they are read: resize leaves them unwritten.
    UnfilledVector<float> values_;
    UnfilledVector<Entry> entries_;
};

// Organisms of one genotype that enter or leave a cell: the genotype's
// position in the step's GenotypeStore and their number.
struct GenotypeRecord {
    uint32_t genotype = 0;
    double size = 0;
};

// Genotypes that enter or leave a cell in the monomorph model.
class MonoPopBuffer : public CellBuffer {
public:
    MonoPopBuffer(int nsCount, int ssCount, int populationCount);
    void reset(int nsCount, int ssCount, int populationCount) override;

    // The store every record of this step refers to; null while the buffer
    // holds no record.
    void setStore(const GenotypeStore& store) { store_ = &store; }
    const GenotypeStore* store() const { return store_; }

    void addIncomingGenotype(int i, uint32_t genotype, double size);
    void addOutgoingGenotype(int i, uint32_t genotype, double size);
    // Population i's own genotypes lie in the store from `first` on, in list
    // order, `count` of them (0: they were not stored).
    void setOwnGenotypes(int i, uint32_t first, uint32_t count);
    // {first, count}; a count of 0 for a population whose genotypes were not
    // stored.
    std::pair<uint32_t, uint32_t> ownGenotypes(int i) const;

    // The taken lists travel with the organisms that carry them: adds the share
    // `moved` / size of the population's NS- and SS-taken lists to slot i.
    // Nothing for a population of fewer than one organism.
    void addTakenShare(int i, const PolymorphPopulation& population, double moved);
    // Gives the population the taken lists of its slot.
    void restoreTaken(PolymorphPopulation& population) const;
    // Slot i holds copies of the population's current taken lists.
    void storeTaken(int i, PolymorphPopulation& population);

    std::vector<std::vector<double>> nsTakenCopies;
    std::vector<std::vector<double>> ssTakenCopies;

    // Empty for an index beyond the slots.
    const std::vector<GenotypeRecord>& incomingGenotypes(int i) const;
    const std::vector<GenotypeRecord>& outgoingGenotypes(int i) const;

private:
    const GenotypeStore* store_ = nullptr;
    std::vector<std::vector<GenotypeRecord>> incoming_;
    std::vector<std::vector<GenotypeRecord>> outgoing_;
    std::vector<std::pair<uint32_t, uint32_t>> own_;
};

// Organisms that enter or leave a cell in the spectra model.
class SpectraBuffer : public CellBuffer {
public:
    SpectraBuffer(int nsCount, int ssCount, int populationCount);
    void reset(int nsCount, int ssCount, int populationCount) override;
    void release() override;

    // The store every record of this step refers to; null while the buffer
    // holds no record.
    void setStore(const SpectraStore& store) { store_ = &store; }
    const SpectraStore* store() const { return store_; }

    // Records of organisms that entered slot i, kept in the buffer. The
    // lattice's cells keep none: the commit of each cell makes its records
    // in a list of its own and sorts them with sortIncoming.
    void addIncomingRecord(int i, uint32_t genome, double amount, uint8_t kind);
    void addIncomingByValue(int i, float value, double amount);
    void addOutgoingByValue(int i, float value, double amount);
    // A slot for a population that appeared in the cell during the step.
    void addPopulationSlot(uint32_t genome);

    // Organisms that left population i (0 beyond the slots).
    double getOutgoing(int i) const;
    void setOutgoing(int i, double amount);
    // Organisms that left by motility (0 when not recorded).
    double getChemotaxisOutgoing(int i) const;
    void setChemotaxisOutgoing(int i, double amount);

    // The records of slot i in the order they came (a copy); empty beyond
    // the slots: nothing entered.
    std::vector<MigrantRecord> getIncoming(int i) const;
    // Every slot's records, slot after slot, each slot's in the order they
    // came; those of slot i from starts[i] to starts[i + 1].
    void sortIncoming(std::vector<MigrantRecord>& sorted, std::vector<uint32_t>& starts) const;
    // The same for the records `all` of this cell, made elsewhere.
    void sortIncoming(std::span<const MigrantRecord> all, std::vector<MigrantRecord>& sorted,
                      std::vector<uint32_t>& starts) const;
    const ValueAmounts& getIncomingByValue(int i) const;
    const ValueAmounts& getOutgoingByValue(int i) const;

private:
    std::span<const MigrantRecord> records() const {
        if (!records_) return {};
        return *records_;
    }
    // What entered (side 0) or left (side 1) slot i by value.
    const ValueAmounts& byValue(int i, std::size_t side) const;

    // A buffer lives through every step of its cell, one per cell, so it
    // holds as few lists as it can: what it keeps per slot lies in one list
    // of each kind.
    const SpectraStore* store_ = nullptr;
    // Made at the first record added by hand.
    std::unique_ptr<std::vector<MigrantRecord>> records_;
    // Organisms that left each population, all of them and those that left
    // by motility.
    struct Leaving {
        double total = 0;
        double motile = 0;
    };
    std::vector<Leaving> outgoing_;
    // Per slot i: what entered at 2i, what left at 2i + 1. Made when first
    // written: most cells never move anything by value.
    std::unique_ptr<std::vector<ValueAmounts>> byValue_;
    // The list, room for slot i included.
    ValueAmounts& byValueAt(int i, std::size_t side);
};
