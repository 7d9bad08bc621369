#pragma once

#include <string>
#include <vector>

#include "population/polymorph_population.h"

// Organisms of a host population that carry phages: the host's genome and
// coefficients plus the genes of the phages inside them, how many phages
// infected them, and the fraction of organisms that bursts at the next growth.
class InfectedPolymorphPopulation : public PolymorphPopulation {
public:
    static constexpr int KIND = 1;
    // A newly infected population bursts whole at its first growth.
    static constexpr float FIRST_LYSIS_FRACTION = 1.0f;
    // Afterwards a tenth bursts in a step after a draw with chance 1 in 10.
    static constexpr float LYSIS_FRACTION = 0.1f;
    static constexpr int LYSIS_CHANCE = 10;
    // Phages released per bursting organism and unit of virulence.
    static constexpr double BURST_MULTIPLIER = 1000;

    // `hostRelativeGrowth` is kept as this population's relative growth; a
    // host that did not grow gives a lysis fraction of 0.
    InfectedPolymorphPopulation(const ModelParameters& parameters, Environment* environment, double size, const PopulationGenome& genome,
                                const PopulationTraits& traits, std::vector<GeneticSpectrumVector> phageGenes,
                                float hostRelativeGrowth, double phageLoad, float lysisFraction);
    // A copy of `source` with another size, phage data included.
    InfectedPolymorphPopulation(const InfectedPolymorphPopulation& source, double size);
    // An empty population, filled by load().
    InfectedPolymorphPopulation(const ModelParameters& parameters, Environment* environment);

    // Grows like the host kind, then the lysis fraction of the organisms
    // bursts and releases phages into the cell; draws whether a tenth bursts
    // at the next growth. The phage load becomes the size.
    void grow(double cellTotal, int step, GrowthContext& growth) override;
    // The size-and-phages form is not used for infected organisms: reported,
    // nothing changes.
    void appendSubpopulation(double size, const std::vector<GeneticSpectrumVector>& phageGenes) override;
    // Merges newly infected organisms: genome and phage genes weighted by
    // the organisms and the phages they bring, lysis fraction weighted by
    // the phage loads.
    void appendSubpopulation(const PopulationGenome& genome, double size,
                             const std::vector<GeneticSpectrumVector>& phageGenes, double phageLoad,
                             float lysisFraction) override;
    // "Infected:" and the spectra of the N, S, P and I genes, the phage genes
    // and the CH genes.
    std::string describe() override;
    // Organisms that carry phages already are not infected again.
    bool isSusceptible(const std::vector<GeneticSpectrumVector>& phageGenes) const override;
    int getKind() const override { return KIND; }
    void save(CheckpointWriter& archive) const override;
    void load(CheckpointReader& archive) override;

    const std::vector<GeneticSpectrumVector>& getPhageGenes() const { return phageGenes_; }
    std::vector<GeneticSpectrumVector>& getPhageGenes() { return phageGenes_; }
    double getPhageLoad() const { return phageLoad_; }
    void setPhageLoad(double load) { phageLoad_ = load; }
    float getLysisFraction() const { return lysisFraction_; }
    void setLysisFraction(float fraction) { lysisFraction_ = fraction; }

private:
    // Releases the phages of `bursting` organisms; they leave the population.
    void burst(double bursting);

    std::vector<GeneticSpectrumVector> phageGenes_;
    double phageLoad_;
    float lysisFraction_;
};
