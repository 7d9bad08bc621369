/*
 * Models infected hosts that grow like their base class and then partly burst, releasing phages
 * into the cell. grow() runs the base growth, lets burst() remove the current lysis fraction, and
 * only then draws the fraction for a later step. Phage genes, phage load and lysis fraction travel
 * together: they are copied, checkpointed and merged alongside the host data. The load also serves
 * as the weight when newly infected organisms are merged in, which is why grow() resets it at the
 * end of each step.
 */
#include "population/infected_polymorph_population.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <utility>

#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "population/community.h"
#include "space/environment.h"

InfectedPolymorphPopulation::InfectedPolymorphPopulation(const ModelParameters& parameters,
                                                         Environment* environment, double size,
                                                         const PopulationGenome& genome,
                                                         const PopulationTraits& traits,
                                                         std::vector<GeneticSpectrumVector> phageGenes,
                                                         float hostRelativeGrowth, double phageLoad,
                                                         float lysisFraction)
    : PolymorphPopulation(parameters, environment, size, genome, traits), phageGenes_(std::move(phageGenes)),
      phageLoad_(phageLoad), lysisFraction_(hostRelativeGrowth <= 0 ? 0.0f : lysisFraction) {
    // Set in the body because the value belongs to the base class, which has been built from
    // `traits` by now; the host's growth has to replace what that left.
    setRelativeGrowth(hostRelativeGrowth);
}

InfectedPolymorphPopulation::InfectedPolymorphPopulation(const InfectedPolymorphPopulation& source, double size)
    : PolymorphPopulation(source, size), phageGenes_(source.phageGenes_), phageLoad_(source.phageLoad_),
      lysisFraction_(source.lysisFraction_) {}

InfectedPolymorphPopulation::InfectedPolymorphPopulation(const ModelParameters& parameters, Environment* environment)
    : PolymorphPopulation(parameters, environment), phageLoad_(0), lysisFraction_(0) {}

void InfectedPolymorphPopulation::save(CheckpointWriter& archive) const {
    PolymorphPopulation::save(archive);
    // The base data come first, then these three fields; load() must read in the same order, or
    // checkpoints no longer match.
    archive(phageGenes_, phageLoad_, lysisFraction_);
}

void InfectedPolymorphPopulation::load(CheckpointReader& archive) {
    PolymorphPopulation::load(archive);
    archive(phageGenes_, phageLoad_, lysisFraction_);
}

void InfectedPolymorphPopulation::grow(double cellTotal, int step, GrowthContext& growth) {
    PolymorphPopulation::grow(cellTotal, step, growth);
    // Uses the size after growth, so organisms gained in this step burst as well: a fraction of
    // 0.1 with 2e6 organisms after growth gives 2e5. If the result is below the minimum, burst()
    // is not called and the fraction stays pending, since burst() is what clears it.
    const double bursting = lysisFraction_ * getSize();
    if (bursting >= kMinPopulationSize) burst(bursting);

    // The clock is offset by a draw from the generator's current state, so
    // that the decisions of populations grown within one second differ.
    RandomGenerator::reseedFromClock(static_cast<unsigned>(RandomGenerator::draw()));
    // Drawn after the burst, so a fraction set here first acts at the next growth. Moved above it,
    // the organisms would burst in the same step.
    if (RandomGenerator::draw() % LYSIS_CHANCE == 0) lysisFraction_ = LYSIS_FRACTION;
    phageLoad_ = getSize();
}

void InfectedPolymorphPopulation::burst(double bursting) {
    if (!phageGenes_.empty()) {
        // Each virulence value is released in proportion to its frequency
        // times the phages one organism carrying it releases.
        const GeneticSpectrumVector& first = phageGenes_.front();
        // These are views into phageGenes_, which must stay unmodified while they are in use; the
        // release below therefore edits a copy of the gene list.
        const std::span<const float> values = first.getValues();
        const std::span<const float> frequencies = first.getFrequencies();
        // Guards against value and frequency lists of different lengths; unpaired entries at the
        // end are left out of the release.
        const std::size_t count = std::min(values.size(), frequencies.size());
        std::vector<float> released(count);
        double meanVirulence = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Values {2, 4} with frequencies {0.75, 0.25} give released shares {1.5, 1.0} and a
            // mean of 2.5, so the more virulent quarter supplies 40% of the phages. With 1000
            // bursting organisms that makes 2.5 * 1000 * 1000 = 2.5e6 phages.
            released[i] = frequencies[i] * values[i];
            meanVirulence += double(frequencies[i]) * double(values[i]);
        }
        const double phages = meanVirulence * bursting * BURST_MULTIPLIER;
        Environment* cell = getEnvironment();
        // Too few phages, or a population outside any cell, means no release; the organisms are
        // still removed below.
        if (phages >= kMinPopulationSize && cell != nullptr) {
            std::vector<GeneticSpectrumVector> releasedGenes = phageGenes_;
            // Only the first gene gets new frequencies; the other phage genes are released with
            // their spectra as they are.
            releasedGenes.front() = GeneticSpectrumVector(
                first.getNumber(), std::vector<float>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)),
                std::move(released), 4, first.getName());
            cell->getCommunity().addPhagePopulation(releasedGenes, phages);
        }
    }
    setSize(getSize() - bursting);
    // Each fraction is used once; further bursting waits for the next successful draw in grow() or
    // for a merge that brings in a fraction.
    lysisFraction_ = 0;
}

void InfectedPolymorphPopulation::appendSubpopulation(double, const std::vector<GeneticSpectrumVector>&) {
    std::cerr << "InfectedPolymorphPopulation::appendSubpopulation (line 119): deprecated method\n";
}

void InfectedPolymorphPopulation::appendSubpopulation(const PopulationGenome& genome, double size,
                                                      const std::vector<GeneticSpectrumVector>& phageGenes,
                                                      double phageLoad, float lysisFraction) {
    // Needs the size from before the merge as the weight of the existing genome, so it has to
    // precede setSize().
    getGenome().append(genome, size, getSize());
    // Weight of the arriving phages relative to those present: 300 joining 1200 gives 0.25. Taken
    // before phageLoad_ is raised at the end.
    const float weight = static_cast<float>(phageLoad / phageLoad_);
    // Phage genes are merged by position, and a gene without a counterpart in the other list is
    // left out of the merge.
    const std::size_t paired = std::min(phageGenes_.size(), phageGenes.size());
    for (std::size_t i = 0; i < paired; ++i) phageGenes_[i].merge(phageGenes[i], weight);
    setSize(getSize() + size);
    // Without any phages on either side the fraction stays as it was.
    const double load = phageLoad_ + phageLoad;
    // A load-weighted mean: fraction 0.1 at load 900 joined by fraction 1.0 at load 100 gives (90
    // + 100) / 1000 = 0.19. It needs the old phageLoad_, so the sum is stored afterwards.
    if (load != 0) lysisFraction_ = static_cast<float>((lysisFraction_ * phageLoad_ + lysisFraction * phageLoad) / load);
    phageLoad_ = load;
}

std::string InfectedPolymorphPopulation::describe() {
    std::ostringstream out;
    out << "Infected:";
    // Both bounds are inclusive, so the host groups are split around the phage genes: 0 to 3
    // before them, 4 after.
    describeGroups(out, 0, 3);
    for (const GeneticSpectrumVector& gene : phageGenes_) describeGene(out, gene);
    describeGroups(out, 4, 4);
    return out.str();
}

bool InfectedPolymorphPopulation::isSusceptible(const std::vector<GeneticSpectrumVector>&) const { return false; }
