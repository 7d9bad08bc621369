/*
 * Adds a list of phage genes to the general population and keeps it in step when populations are
 * copied, merged, saved and restored. Growth is replaced by a mere survival check, so sizes rise
 * here only by merging in a subpopulation. The static helpers check a gene list and turn it into a
 * bit mask without needing a population.
 */
#include "population/phage_polymorph_population.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "population/population_genome.h"
#include <utility>

PopulationTraits PhagePolymorphPopulation::phageTraits() {
    PopulationTraits traits;
    traits.outflowCoefficient = 1;
    traits.trophicStrategyName = TROPHIC_NAME;
    return traits;
}

PhagePolymorphPopulation::PhagePolymorphPopulation(const ModelParameters& parameters, Environment* environment,
                                                   double size,
                                                   const PopulationGenome& genome, const PopulationTraits& traits,
                                                   std::vector<GeneticSpectrumVector> phageGenes)
    : PolymorphPopulation(parameters, environment, size, genome, traits), phageGenes_(std::move(phageGenes)) {}

PhagePolymorphPopulation::PhagePolymorphPopulation(const PhagePolymorphPopulation& source, double size)
    : PolymorphPopulation(source, size), phageGenes_(source.phageGenes_) {}

// Leaves the phage genes empty; load can fill them afterwards.
PhagePolymorphPopulation::PhagePolymorphPopulation(const ModelParameters& parameters, Environment* environment)
    : PolymorphPopulation(parameters, environment) {}

void PhagePolymorphPopulation::save(CheckpointWriter& archive) const {
    PolymorphPopulation::save(archive);
    archive(phageGenes_);
}

void PhagePolymorphPopulation::load(CheckpointReader& archive) {
    // Must follow the order of save, base data first and phage genes second, because the archive
    // is read in sequence.
    PolymorphPopulation::load(archive);
    archive(phageGenes_);
}

int32_t PhagePolymorphPopulation::phageMask(const std::vector<GeneticSpectrumVector>& phageGenes) {
    uint32_t mask = 0;
    for (const GeneticSpectrumVector& gene : phageGenes) {
        const int number = gene.getNumber();
        // Genes 0 and 3 give 1 + 8 = 9. Adding sets single bits only while the numbers are
        // distinct, as a repeated number carries into the next bit. The range test keeps the shift
        // from going outside the known gene numbers.
        if (number >= 0 && number <= PopulationGenome::MAX_GENE_NUMBER) mask += uint32_t{1} << number;
    }
    return static_cast<int32_t>(mask);
}

bool PhagePolymorphPopulation::validPhageGenes(const std::vector<GeneticSpectrumVector>& phageGenes) {
    if (phageGenes.empty()) {
        std::cerr << "Warning! A phage needs at least one phage gene (nothing added)\n";
        return false;
    }
    for (const GeneticSpectrumVector& gene : phageGenes) {
        const int number = gene.getNumber();
        if (number < 0 || number > PopulationGenome::MAX_GENE_NUMBER) {
            // Numbers are stored from 0 but shown from 1, hence the added 1 on both values.
            std::cerr << "Warning! Phage gene " << number + 1 << " is out of range: phage types run from 1 to "
                      << PopulationGenome::MAX_GENE_NUMBER + 1 << " (nothing added)\n";
            return false;
        }
    }
    return true;
}

void PhagePolymorphPopulation::grow(double, int, GrowthContext&) {
    // The negated test also clears a size that is NaN, and a size exactly at the limit does not
    // survive.
    if (!(getSize() > MIN_SURVIVING_SIZE)) setSize(0);
}

void PhagePolymorphPopulation::appendSubpopulation(double size, const std::vector<GeneticSpectrumVector>& phageGenes) {
    // Taken relative to the size before the merge, so it must be computed before setSize: adding
    // 100 phages to 400 gives a weight of 0.25 and a final size of 500. The present size must not
    // be zero.
    const float weight = static_cast<float>(size / getSize());
    // Genes are paired by position, not by number, so both lists need the same order; those beyond
    // the shorter list are left as they are.
    const std::size_t paired = std::min(phageGenes_.size(), phageGenes.size());
    for (std::size_t i = 0; i < paired; ++i) phageGenes_[i].merge(phageGenes[i], weight);
    setSize(getSize() + size);
}

std::string PhagePolymorphPopulation::describe() {
    std::ostringstream out;
    out << "Phage:";
    for (const GeneticSpectrumVector& gene : phageGenes_) describeGene(out, gene);
    return out.str();
}
