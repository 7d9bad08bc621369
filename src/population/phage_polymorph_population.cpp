#include "population/phage_polymorph_population.h"

#include <sstream>
#include <utility>

PopulationTraits PhagePolymorphPopulation::phageTraits() {
    PopulationTraits traits;
    traits.outflowCoefficient = 1;
    traits.trophicStrategyName = TROPHIC_NAME;
    return traits;
}

PhagePolymorphPopulation::PhagePolymorphPopulation(Environment* environment, double size,
                                                   const PopulationGenome& genome, const PopulationTraits& traits,
                                                   std::vector<GeneticSpectrumVector> phageGenes)
    : PolymorphPopulation(environment, size, genome, traits), phageGenes_(std::move(phageGenes)) {}

PhagePolymorphPopulation::PhagePolymorphPopulation(const PhagePolymorphPopulation& source, double size)
    : PolymorphPopulation(source, size), phageGenes_(source.phageGenes_) {}

void PhagePolymorphPopulation::grow(double) {
    // Filled in with the infection dynamics.
}

void PhagePolymorphPopulation::appendSubpopulation(double, const std::vector<GeneticSpectrumVector>&) {
    // Filled in with the infection dynamics.
}

std::string PhagePolymorphPopulation::describe() {
    std::ostringstream out;
    out << "Phage:";
    for (const GeneticSpectrumVector& gene : phageGenes_) describeGene(out, gene);
    return out.str();
}
