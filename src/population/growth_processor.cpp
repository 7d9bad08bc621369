#include "population/growth_processor.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "core/random_generator.h"
#include "population/monomorph_mutation_events.h"
#include "population/polymorph_population.h"
#include "population/random_digits.h"
#include "strategies/model_bound_strategy.h"
#include "strategies/trophic_registry.h"

namespace {

// Uptake over capacity; a population that may take nothing has taken nothing.
void divideInto(std::vector<double>& out, const std::vector<double>& taken, double capacity) {
    out.resize(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) out[i] = capacity != 0 ? taken[i] / capacity : 0.0;
}

} // namespace

GrowthProcessor::GrowthProcessor(const ModelParameters& parameters, const std::string& strategyName)
    : GrowthProcessor(parameters, strategyName, createIncreaser(strategyName)) {
    if (!strategy_) {
        std::cerr << "No such increaser: " << strategyName << "\tno Processor has been created\n";
    }
}

GrowthProcessor::GrowthProcessor(const ModelParameters& parameters, std::string strategyName,
                                 std::unique_ptr<Increaser> strategy)
    : parameters_(&parameters), strategyName_(std::move(strategyName)), strategy_(std::move(strategy)) {
    // Looked up once: the growth step only tells a built-in strategy about
    // the growth it is in.
    if (strategy_) bound_ = bindToModel(*strategy_, parameters);
}

GrowthProcessor::~GrowthProcessor() = default;

void GrowthProcessor::growStep(PolymorphPopulation& population, int step, GrowthContext& growth) {
    if (population.getSize() < kMinPopulationSize || !strategy_ || !population.genesFitSubstrates()) return;
    // Every growth step starts a new sequence of the cell's stream, shifted by
    // the draw that followed the previous one.
    RandomGenerator::reseedChained();

    growth.nsCapacity = population.getNSCapacity();
    if (bound_ != nullptr) bound_->beginGrowth(growth);
    population_ = &population;
    startSize_ = population.getSize();
    const PopulationGenome& genome = population.getGenome();
    nCount_ = genome.getGenesCount(0);
    sCount_ = genome.getGenesCount(1);
    pCount_ = genome.getGenesCount(2);

    if (parameters_->spectraModel()) {
        growSpectra(population);
        return;
    }
    if (!scheduleLoaded_ && step == 1) {
        mutationSchedule_ = loadMutationSchedule(mutationScheduleFileName(population.getIndex()));
        scheduleLoaded_ = true;
    }
    applyMutationSchedule(population, step);
    growGenotypes(population);
}

void GrowthProcessor::fillUptakes(PolymorphPopulation& population) {
    divideInto(nsUptake_, population.getNSTaken(), population.getNSCapacity());
    divideInto(ssUptake_, population.getSSTaken(), population.getSSCapacity());
}

double GrowthProcessor::increase(double amount) {
    return strategy_->increase(amount, nCount_, sCount_, pCount_, alleles_, substrateOf_, nsUptake_, ssUptake_,
                               population_->getDeathCoefficient(), population_->getOutflowCoefficient(),
                               startSize_);
}

void GrowthProcessor::growSpectra(PolymorphPopulation& population) {
    fillUptakes(population);
    PopulationGenome& genome = population.getGenome();
    const int genes = nCount_ + sCount_;

    // Flatten the N genes, then the S genes: values, frequencies and the
    // organisms that will carry each allele after the step.
    offsets_.resize(genes + 1);
    substrateOf_.resize(genes);
    values_.clear();
    frequencies_.clear();
    bool everyGeneHasAlleles = true;
    for (int k = 0; k < genes; ++k) {
        const GeneticSpectrumVector& gene = k < nCount_ ? genome.getGene(0, k) : genome.getGene(1, k - nCount_);
        offsets_[k] = static_cast<int>(values_.size());
        substrateOf_[k] = gene.getNumber();
        const std::vector<float>& values = gene.getValues();
        const std::vector<float>& frequencies = gene.getFrequencies();
        const std::size_t count = std::min(values.size(), frequencies.size());
        values_.insert(values_.end(), values.begin(), values.begin() + count);
        frequencies_.insert(frequencies_.end(), frequencies.begin(), frequencies.begin() + count);
        if (count == 0) everyGeneHasAlleles = false;
    }
    offsets_[genes] = static_cast<int>(values_.size());
    newSizes_.assign(values_.size(), 0.0);
    alleles_.resize(genes);
    choice_.resize(genes);
    prefixProducts_.resize(genes + 1);

    const double sum = everyGeneHasAlleles ? enumerateCombinations(population.getSize(), genes) : 0.0;
    population.setSize(sum);

    // Selection: below the minimum size the spectra are kept as they were.
    if (sum < kMinPopulationSize) return;
    for (int k = 0; k < genes; ++k) {
        GeneticSpectrumVector& gene = k < nCount_ ? genome.getGene(0, k) : genome.getGene(1, k - nCount_);
        std::vector<float>& frequencies = gene.frequencies();
        for (int a = 0; a < offsets_[k + 1] - offsets_[k]; ++a) {
            frequencies[a] = static_cast<float>(newSizes_[offsets_[k] + a] / sum);
        }
    }
}

double GrowthProcessor::enumerateCombinations(double size, int genes) {
    Increaser& strategy = *strategy_;
    const float kDeath = population_->getDeathCoefficient();
    const float kFlow = population_->getOutflowCoefficient();
    if (genes == 0) { // only P genes: the whole population is one genotype
        return strategy.increase(size * 1.0, nCount_, sCount_, pCount_, alleles_, substrateOf_, nsUptake_,
                                 ssUptake_, kDeath, kFlow, startSize_);
    }

    // Odometer over allele positions, the last gene fastest: the inner loop
    // runs through the last gene's alleles, the outer one advances the genes
    // before it. The products of the chosen frequencies are kept per prefix
    // of genes, so an advance only recomputes the genes that changed.
    //
    // The new size of the chosen allele of each gene before the last is
    // carried in a contiguous accumulator while that allele stays chosen and
    // written back when the choice moves on: every allele still receives its
    // results one by one in enumeration order, but the per-combination
    // additions run over one flat array. Plain pointers keep the loop free of
    // reloads across the strategy's virtual call.
    const int* const offsets = offsets_.data();
    const float* const values = values_.data();
    const float* const frequencies = frequencies_.data();
    double* const newSizes = newSizes_.data();
    slot_.resize(genes);
    accumulator_.resize(genes);
    int* const choice = choice_.data();
    int* const slot = slot_.data();
    double* const accumulator = accumulator_.data();
    double* const prefix = prefixProducts_.data();
    float* const alleles = alleles_.data();
    const int last = genes - 1;
    const int lastBase = offsets[last];
    const int lastCount = offsets[genes] - lastBase;

    prefix[0] = 1.0;
    for (int k = 0; k < last; ++k) {
        choice[k] = 0;
        slot[k] = offsets[k];
        accumulator[k] = newSizes[slot[k]];
        alleles[k] = values[slot[k]];
        prefix[k + 1] = prefix[k] * frequencies[slot[k]];
    }
    double sum = 0;
    while (true) {
        const double head = prefix[last];
        for (int a = 0; a < lastCount; ++a) {
            alleles[last] = values[lastBase + a];
            const double grown =
                strategy.increase(size * (head * frequencies[lastBase + a]), nCount_, sCount_, pCount_, alleles_,
                                  substrateOf_, nsUptake_, ssUptake_, kDeath, kFlow, startSize_);
            newSizes[lastBase + a] += grown;
            for (int k = 0; k < last; ++k) accumulator[k] += grown;
            sum += grown;
        }

        int k = last - 1;
        while (k >= 0 && ++choice[k] == offsets[k + 1] - offsets[k]) {
            choice[k] = 0;
            --k;
        }
        for (int j = k < 0 ? 0 : k; j < last; ++j) newSizes[slot[j]] = accumulator[j];
        if (k < 0) return sum;
        for (int j = k; j < last; ++j) {
            slot[j] = offsets[j] + choice[j];
            accumulator[j] = newSizes[slot[j]];
            alleles[j] = values[slot[j]];
            prefix[j + 1] = prefix[j] * frequencies[slot[j]];
        }
    }
}

void GrowthProcessor::growGenotypes(PolymorphPopulation& population) {
    fillUptakes(population);
    const std::vector<int>& nNumbers = population.getNGeneNumbers();
    const std::vector<int>& sNumbers = population.getSGeneNumbers();
    substrateOf_.assign(nNumbers.begin(), nNumbers.end());
    substrateOf_.insert(substrateOf_.end(), sNumbers.begin(), sNumbers.end());
    alleles_.resize(substrateOf_.size());

    double sum = 0;
    for (Genotype& genotype : population.getGenotypes()) {
        const std::vector<float>& nValues = genotype.alleles[0];
        const std::vector<float>& sValues = genotype.alleles[1];
        if (nValues.size() != nNumbers.size() || sValues.size() != sNumbers.size()) {
            // Alleles that do not match the genome's genes cannot be grown.
            sum += genotype.size;
            continue;
        }
        std::copy(nValues.begin(), nValues.end(), alleles_.begin());
        std::copy(sValues.begin(), sValues.end(), alleles_.begin() + static_cast<long>(nValues.size()));
        genotype.size = increase(genotype.size);
        sum += genotype.size;
    }
    population.setSize(sum);
}

void GrowthProcessor::applyMutationSchedule(PolymorphPopulation& population, int step) {
    const int64_t currentStep = step;
    for (const MutationEvent& scheduled : mutationSchedule_) {
        const double probability = scheduled.probability == -1 ? drawSixDigitFraction() : scheduled.probability;
        const double threshold = drawSixDigitFraction();
        if (probability < threshold) continue;
        // Random choices are made on a copy, so each firing draws them anew.
        MutationEvent event = scheduled;
        if (event.step == -1) {
            applyRandomEvent(event, population.getGenotypes());
        } else if (event.step == currentStep) {
            applyScheduledEvent(event, population.getGenotypes());
        }
    }
}

void GrowthProcessor::save(CheckpointWriter& archive) const {
    archive(mutationSchedule_, scheduleLoaded_);
    if (bound_ != nullptr) bound_->save(archive);
}

void GrowthProcessor::load(CheckpointReader& archive) {
    archive(mutationSchedule_, scheduleLoaded_);
    if (bound_ != nullptr) bound_->load(archive);
}
