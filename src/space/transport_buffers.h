#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "population/genotype.h"
#include "population/population_genome.h"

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

// Organisms that entered a cell for one population in the spectra model.
// The genome is the one their population had at the lattice step; records of
// one population share it, so a record costs no genome copy.
struct MigrantRecord {
    static constexpr uint8_t CARRIED = 0; // by flow or diffusion
    static constexpr uint8_t MOTILE = 1;  // by motility with chemotaxis
    uint8_t kind = CARRIED;
    double amount = 0;
    std::shared_ptr<const PopulationGenome> genome;
};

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

    // The taken lists travel with the organisms that carry them: adds the share
    // `moved` / size of the population's NS- and SS-taken lists to slot i.
    // Nothing for a population of fewer than one organism.
    void addTakenShare(int i, PolymorphPopulation& population, double moved);
    // Gives the population the taken lists of its slot.
    void restoreTaken(PolymorphPopulation& population) const;
    // Slot i holds copies of the population's current taken lists.
    void storeTaken(int i, PolymorphPopulation& population);

    std::vector<float> nsDelta;
    std::vector<float> ssDelta;
    std::vector<std::vector<double>> nsTakenCopies;
    std::vector<std::vector<double>> ssTakenCopies;

protected:
    int populationCount_ = 0;
};

// Genotypes that enter or leave a cell in the monomorph model.
class MonoPopBuffer : public CellBuffer {
public:
    // A list of genotypes whose storage outlives clear(), so that copying a
    // genotype into it reuses the allele lists of an earlier iteration.
    class GenotypeSlots {
    public:
        void append(const Genotype& genotype, double size);
        void clear() { count_ = 0; }
        std::size_t size() const { return count_; }
        const Genotype& operator[](std::size_t k) const { return items_[k]; }
        const Genotype* begin() const { return items_.data(); }
        const Genotype* end() const { return items_.data() + count_; }

    private:
        std::vector<Genotype> items_;
        std::size_t count_ = 0;
    };

    MonoPopBuffer(int nsCount, int ssCount, int populationCount);
    void reset(int nsCount, int ssCount, int populationCount) override;

    // A copy of the genotype with the given size.
    void addIncomingGenotype(int i, const Genotype& genotype, double size);
    void addIncomingGenotype(int i, const Genotype& genotype) { addIncomingGenotype(i, genotype, genotype.size); }
    void addOutgoingGenotype(int i, const Genotype& genotype, double size);
    void addOutgoingGenotype(int i, const Genotype& genotype) { addOutgoingGenotype(i, genotype, genotype.size); }
    // A slot for a population that appeared in the cell during the step: its
    // genotypes with size 0 as incoming.
    void addGenotypeSlot(const GenotypeList& genotypes);

    // Empty for an index beyond the slots.
    const GenotypeSlots& incomingGenotypes(int i) const;
    const GenotypeSlots& outgoingGenotypes(int i) const;

private:
    std::vector<GenotypeSlots> incoming_;
    std::vector<GenotypeSlots> outgoing_;
};

// Organisms that enter or leave a cell in the spectra model.
class SpectraBuffer : public CellBuffer {
public:
    SpectraBuffer(int nsCount, int ssCount, int populationCount);
    void reset(int nsCount, int ssCount, int populationCount) override;
    void release() override;

    void addIncomingRecord(int i, std::shared_ptr<const PopulationGenome> genome, double amount, uint8_t kind);
    void addIncomingByValue(int i, float value, double amount);
    void addOutgoingByValue(int i, float value, double amount);
    // A slot for a population that appeared in the cell during the step.
    void addPopulationSlot(std::shared_ptr<const PopulationGenome> genome);

    // Organisms that left population i (0 beyond the slots).
    double getOutgoing(int i) const;
    void setOutgoing(int i, double amount);
    // Organisms that left by motility (0 when not recorded).
    double getChemotaxisOutgoing(int i) const;
    void setChemotaxisOutgoing(int i, double amount);

    // Empty beyond the slots: nothing entered.
    const std::vector<MigrantRecord>& getIncoming(int i) const;
    const ValueAmounts& getIncomingByValue(int i) const;
    const ValueAmounts& getOutgoingByValue(int i) const;

private:
    std::vector<std::vector<MigrantRecord>> incoming_;
    std::vector<double> outgoing_;
    std::vector<ValueAmounts> incomingByValue_;
    std::vector<ValueAmounts> outgoingByValue_;
    std::vector<double> chemotaxisOutgoing_;
};
