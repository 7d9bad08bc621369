#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "population/genetic_spectrum.h"
#include "population/population_genome.h"

class SpectraBuffer;
class SpectraStore;
class ValueAmounts;
struct MigrantRecord;

// Folding the organisms that entered a cell into a population's allele spectra
// (spectra model). `before` is the population's size before the organisms of
// this iteration were committed, `after` its new size (more than 10).

// Adds weight q to value w of a spectrum with ascending values: to the equal
// value if there is one, else as a new value in its place.
void insertWeightedValue(GeneticSpectrumVector& gene, float w, float q);

// Storage the merge reuses from one population to the next.
struct SpectraMergeScratch {
    // New values found in incoming organisms, ascending, with their weights.
    std::vector<std::pair<float, float>> newValues;
    // The gene being merged as arriving organisms carry it, for the records
    // whose values are not the merged gene's own values in the same order
    // (those are the uncommon case: the others' frequencies pair with the
    // gene's by position and bring no new value).
    struct Source {
        std::span<const float> values;
        std::span<const float> frequencies;
        double amount;
        // The merged gene (its place in `genes`) the record brings.
        uint32_t gene;
    };
    std::vector<Source> sources;
    // The genes of the groups being merged that have two values or more,
    // group after group, with where their sums lie in `arrived`.
    struct MergedGene {
        GeneticSpectrumVector* gene;
        // The gene's values before the merge.
        std::span<const float> values;
        int type;
        int g;
        uint32_t first;
        bool distinctNumbers;
    };
    std::vector<MergedGene> genes;
    // What arrived of each value of the genes being merged.
    std::vector<double> arrived;
    // Genotype model: where each genotype of the population being committed
    // lies in the step's store.
    std::vector<uint32_t> genotypePlaces;
    // The records of the cell being committed, slot after slot, each slot's
    // in the order they came; slot i's start at recordStarts[i]. The commit
    // of the cell fills them before its populations are committed.
    std::vector<MigrantRecord> records;
    std::vector<uint32_t> recordStarts;
    // The same records as the cell's commit makes them, before sorting.
    std::vector<MigrantRecord> arrivals;
};

// The groups of the given types (type codes 0, 1, 2 or 5; the chemotaxis
// group alone) of the genome, from the records of the organisms that entered
// its population, whose genomes lie in `store`, read in one pass. `leaving`
// is the amount of organisms that left by the ways these groups account for.
void mergeGroupSpectra(PopulationGenome& genome, std::span<const int> types, const SpectraStore* store,
                       std::span<const MigrantRecord> records, double before, double after, double leaving,
                       SpectraMergeScratch& scratch);

// Whether the merge of the first chemotaxis gene, holding `alleles` alleles,
// reads the organisms that moved by motility by allele value: only a gene of
// two alleles or more is merged that way, so only for such a gene are they
// worth writing down.
inline bool mergesChemotaxisByValue(std::size_t alleles) { return alleles >= 2; }

// The first chemotaxis gene: organisms that moved by motility, by allele value.
void mergeChemotaxisSpectrum(PopulationGenome& genome, const ValueAmounts& arrived, const ValueAmounts& left,
                             double before, double after);

// The whole merge of population i: groups N, S and P, the chemotaxis gene by
// value, then the chemotaxis group. Immunity genes are not merged.
void mergeSpectra(PopulationGenome& genome, const SpectraBuffer& buffer, int i, double before, double after,
                  SpectraMergeScratch& scratch);
// The same with the population's records already taken from the buffer.
void mergeSpectra(PopulationGenome& genome, const SpectraBuffer& buffer, std::span<const MigrantRecord> records,
                  int i, double before, double after, SpectraMergeScratch& scratch);
