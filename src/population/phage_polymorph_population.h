#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "population/polymorph_population.h"

// Free phages in a cell. They take up nothing, produce nothing and are not
// infected; the number of their first gene is the phage type and its allele
// values are their virulence.
class PhagePolymorphPopulation : public PolymorphPopulation {
public:
    static constexpr int KIND = 2;
    // Trophic name of phages; no strategy is registered under it.
    static constexpr const char* TROPHIC_NAME = "Virus increaser";

    // Phage populations of 10 or fewer die at their next growth.
    static constexpr double MIN_SURVIVING_SIZE = 10;

    // Coefficients of every phage population: outflow 1, all others 0.
    static PopulationTraits phageTraits();
    // The V mask of phage genes: bit `number` set for every gene.
    static int32_t phageMask(const std::vector<GeneticSpectrumVector>& phageGenes);
    // At least one gene, every number a valid mask bit; otherwise reported.
    static bool validPhageGenes(const std::vector<GeneticSpectrumVector>& phageGenes);

    PhagePolymorphPopulation(const ModelParameters& parameters, Environment* environment, double size, const PopulationGenome& genome,
                             const PopulationTraits& traits, std::vector<GeneticSpectrumVector> phageGenes);
    // A copy of `source` with another size, phage genes included.
    PhagePolymorphPopulation(const PhagePolymorphPopulation& source, double size);
    // An empty population, filled by load().
    PhagePolymorphPopulation(const ModelParameters& parameters, Environment* environment);

    void registerDemand() override {}
    double takeSS(int, double) override { return 0; }
    double takeNS(int, double) override { return 0; }
    void releaseProducts() override {}
    // Phages do not multiply by themselves; a population of 10 or fewer dies.
    void grow(double cellTotal, int step, GrowthContext& growth) override;
    // Mixes phages of the same genes in, each gene weighted by the sizes.
    void appendSubpopulation(double size, const std::vector<GeneticSpectrumVector>& phageGenes) override;
    // The infected-organisms form is a misuse for phages: reported, nothing
    // changes (inherited).
    using PolymorphPopulation::appendSubpopulation;
    // "Phage:" and the spectra of the phage genes.
    std::string describe() override;
    bool isSusceptible(const std::vector<GeneticSpectrumVector>&) const override { return false; }
    void synthesize() override {}
    void consumeOwnProducts() override {}
    int getKind() const override { return KIND; }
    void save(CheckpointWriter& archive) const override;
    void load(CheckpointReader& archive) override;

    const std::vector<GeneticSpectrumVector>& getPhageGenes() const { return phageGenes_; }
    std::vector<GeneticSpectrumVector>& getPhageGenes() { return phageGenes_; }
    // Number of the first phage gene; -1 without phage genes.
    int getPhageType() const { return phageGenes_.empty() ? -1 : phageGenes_.front().getNumber(); }

private:
    std::vector<GeneticSpectrumVector> phageGenes_;
};
