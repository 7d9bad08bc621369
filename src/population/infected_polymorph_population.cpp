#include "population/infected_polymorph_population.h"

#include <iostream>
#include <sstream>
#include <utility>

InfectedPolymorphPopulation::InfectedPolymorphPopulation(Environment* environment, double size,
                                                         const PopulationGenome& genome,
                                                         const PopulationTraits& traits,
                                                         std::vector<GeneticSpectrumVector> phageGenes,
                                                         float hostRelativeGrowth, double phageLoad,
                                                         float lysisFraction)
    : PolymorphPopulation(environment, size, genome, traits), phageGenes_(std::move(phageGenes)),
      phageLoad_(phageLoad), lysisFraction_(hostRelativeGrowth <= 0 ? 0.0f : lysisFraction) {
    setRelativeGrowth(hostRelativeGrowth);
}

InfectedPolymorphPopulation::InfectedPolymorphPopulation(const InfectedPolymorphPopulation& source, double size)
    : PolymorphPopulation(source, size), phageGenes_(source.phageGenes_), phageLoad_(source.phageLoad_),
      lysisFraction_(source.lysisFraction_) {}

void InfectedPolymorphPopulation::grow(double) {
    // Filled in with the infection dynamics.
}

void InfectedPolymorphPopulation::appendSubpopulation(double, const std::vector<GeneticSpectrumVector>&) {
    std::cerr << "InfectedPolymorphPopulation::appendSubpopulation (line 119): deprecated method\n";
}

void InfectedPolymorphPopulation::appendSubpopulation(const PopulationGenome&, double,
                                                      const std::vector<GeneticSpectrumVector>&, double, float) {
    // Filled in with the infection dynamics.
}

std::string InfectedPolymorphPopulation::describe() {
    std::ostringstream out;
    out << "Infected:";
    describeGroups(out, 0, 3);
    for (const GeneticSpectrumVector& gene : phageGenes_) describeGene(out, gene);
    describeGroups(out, 4, 4);
    return out.str();
}

bool InfectedPolymorphPopulation::isSusceptible(const std::vector<GeneticSpectrumVector>&) const { return false; }
