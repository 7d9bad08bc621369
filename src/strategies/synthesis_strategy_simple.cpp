#include "strategies/synthesis_strategy_simple.h"

#include <cstddef>
#include <iostream>
#include <vector>

#include "population/polymorph_population.h"

namespace {

// Spectra model: a P gene produces size * mean allele value * CPROD
// molecules of its substrate.
template <class Population>
void produceFromGene(Population& population, const GeneticSpectrumVector& gene) {
    const std::span<const float> values = gene.getValues();
    const std::span<const float> frequencies = gene.getFrequencies();
    float mean = 0;
    for (std::size_t k = 0; k < values.size() && k < frequencies.size(); ++k) mean += values[k] * frequencies[k];
    population.setProduced(gene.getNumber(), population.getSize() * mean * population.getProductionRate());
}

// Monomorph model: allele position i of the P genes produces the
// size-weighted sum of its values over all genotypes, times CPROD.
void produceFromGenotypes(PolymorphPopulation& population) {
    const GenotypeList& genotypes = population.getGenotypes();
    if (genotypes.empty()) return;
    const PopulationGenome& genome = population.getGenome();
    const std::size_t alleles = genotypes.front().alleles[2].size();
    const std::size_t genes = static_cast<std::size_t>(genome.getGenesCount(2));
    for (std::size_t i = 0; i < alleles && i < genes; ++i) {
        double sum = 0;
        for (const Genotype& genotype : genotypes) {
            if (i < genotype.alleles[2].size()) sum += genotype.alleles[2][i] * genotype.size;
        }
        population.setProduced(genome.getGene(2, static_cast<int>(i)).getNumber(),
                               sum * population.getProductionRate());
    }
}

void reportUnknownModel(int modelType) {
    // The message names the model type as it has always been worded.
    std::cerr << "Oops! Settings" "::POP_MODEL_TYPE == " << modelType << std::endl;
}

} // namespace

void SynthesisStrategySimple::synthesize(_PolymorphPopulation& population) {
    if (auto* polymorph = dynamic_cast<PolymorphPopulation*>(&population)) {
        synthesize(*polymorph);
        return;
    }
    const int modelType = parameters().modelType;
    switch (modelType) {
    case kSpectraModel:
        for (const GeneticSpectrumVector& gene : population.getProductionGenes()) produceFromGene(population, gene);
        break;
    case kGenotypeModel:
        break;
    default:
        reportUnknownModel(modelType);
        break;
    }
}

void SynthesisStrategySimple::synthesize(PolymorphPopulation& population) {
    const int modelType = parameters().modelType;
    switch (modelType) {
    case kSpectraModel: {
        // Populations of this program hand over their genes without a copy.
        const PopulationGenome& genome = population.getGenome();
        for (int k = 0; k < genome.getGenesCount(2); ++k) produceFromGene(population, genome.getGene(2, k));
        break;
    }
    case kGenotypeModel:
        produceFromGenotypes(population);
        break;
    default:
        reportUnknownModel(modelType);
        break;
    }
}
