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

    // `hostRelativeGrowth` is kept as this population's relative growth; a
    // host that did not grow gives a lysis fraction of 0.
    InfectedPolymorphPopulation(Environment* environment, double size, const PopulationGenome& genome,
                                const PopulationTraits& traits, std::vector<GeneticSpectrumVector> phageGenes,
                                float hostRelativeGrowth, double phageLoad, float lysisFraction);
    // A copy of `source` with another size, phage data included.
    InfectedPolymorphPopulation(const InfectedPolymorphPopulation& source, double size);

    // Infected growth (growth, bursting, release of new phages) arrives with
    // the infection dynamics; until then this population keeps its size.
    void grow(double cellTotal) override;
    // The size-and-phages form is not used for infected organisms: reported,
    // nothing changes.
    void appendSubpopulation(double size, const std::vector<GeneticSpectrumVector>& phageGenes) override;
    // Merging newly infected organisms arrives with the infection dynamics;
    // until then it changes nothing.
    void appendSubpopulation(const PopulationGenome& genome, double size,
                             const std::vector<GeneticSpectrumVector>& phageGenes, double phageLoad,
                             float lysisFraction) override;
    // "Infected:" and the spectra of the N, S, P and I genes, the phage genes
    // and the CH genes.
    std::string describe() override;
    // Organisms that carry phages already are not infected again.
    bool isSusceptible(const std::vector<GeneticSpectrumVector>& phageGenes) const override;
    int getKind() const override { return KIND; }

    const std::vector<GeneticSpectrumVector>& getPhageGenes() const { return phageGenes_; }
    std::vector<GeneticSpectrumVector>& getPhageGenes() { return phageGenes_; }
    double getPhageLoad() const { return phageLoad_; }
    void setPhageLoad(double load) { phageLoad_ = load; }
    float getLysisFraction() const { return lysisFraction_; }
    void setLysisFraction(float fraction) { lysisFraction_ = fraction; }

private:
    std::vector<GeneticSpectrumVector> phageGenes_;
    double phageLoad_;
    float lysisFraction_;
};
