#include "population/growth_processor.h"

#include "core/checkpoint_types.h"
#include "core/line_allocator.h"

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

// A thread's working storage for the growths it runs. The strategy is
// handed the first four as the plug-in interface declares them, plain lists
// from the general heap; they are given room for larger genomes than most
// at once, so that what they hold seldom shares a cache line with anything
// else. The rest have their lines to themselves.
struct GrowthProcessor::Scratch {
    Scratch() {
        alleles.reserve(kInterfaceRoom);
        substrateOf.reserve(kInterfaceRoom);
        nsUptake.reserve(kInterfaceRoom);
        ssUptake.reserve(kInterfaceRoom);
    }
    static constexpr std::size_t kInterfaceRoom = 64;

    std::vector<float> alleles;          // chosen values of the current genotype
    std::vector<int> substrateOf;        // gene numbers, N genes then S genes
    std::vector<double> nsUptake;
    std::vector<double> ssUptake;
    LineVector<int> offsets;             // start of each gene's alleles in the flat arrays
    LineVector<float> values;            // flat: every allele value of every gene
    LineVector<float> frequencies;       // flat, same layout
    LineVector<double> newSizes;         // flat, same layout: organisms carrying each allele
    LineVector<int> choice;              // allele position chosen for each gene
    LineVector<double> prefixProducts;   // products of the chosen frequencies of genes 0..k-1
    LineVector<int> slot;                // flat index of each gene's chosen allele
    LineVector<double> accumulator;      // new size of each gene's chosen allele so far
    LineVector<double> prepared;         // what a built-in strategy works out once per growth
    LineVector<GeneChainState> states;   // what the increase worked out from genes 0..k-1
    // The growth in progress: the population, its size at the start and its
    // N, S and P gene counts.
    PolymorphPopulation* population = nullptr;
    double startSize = 0;
    int nCount = 0;
    int sCount = 0;
    int pCount = 0;
};

GrowthProcessor::Scratch& GrowthProcessor::scratch() {
    // Cells step in parallel, each on one thread from start to end of its
    // step, so storage per thread is never shared by two growths at once.
    thread_local Scratch work;
    return work;
}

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
    Scratch& work = scratch();
    work.population = &population;
    work.startSize = population.getSize();
    const PopulationGenome& genome = population.getGenome();
    work.nCount = genome.getGenesCount(0);
    work.sCount = genome.getGenesCount(1);
    work.pCount = genome.getGenesCount(2);

    if (parameters_->spectraModel()) {
        growSpectra(population, work);
        return;
    }
    if (!scheduleLoaded_ && step == 1) {
        mutationSchedule_ = loadMutationSchedule(mutationScheduleFileName(population.getIndex()));
        scheduleLoaded_ = true;
    }
    applyMutationSchedule(population, step);
    growGenotypes(population, work);
}

bool GrowthProcessor::shareable() const {
    return parameters_->spectraModel() && bound_ != nullptr && !bound_->keepsState();
}

void GrowthProcessor::fillUptakes(PolymorphPopulation& population, Scratch& work) {
    divideInto(work.nsUptake, population.getNSTaken(), population.getNSCapacity());
    divideInto(work.ssUptake, population.getSSTaken(), population.getSSCapacity());
}

void GrowthProcessor::growSpectra(PolymorphPopulation& population, Scratch& work) {
    fillUptakes(population, work);
    PopulationGenome& genome = population.getGenome();
    const int nCount = work.nCount;
    const int genes = nCount + work.sCount;

    // Flatten the N genes, then the S genes: values, frequencies and the
    // organisms that will carry each allele after the step.
    work.offsets.resize(genes + 1);
    work.substrateOf.resize(genes);
    work.values.clear();
    work.frequencies.clear();
    bool everyGeneHasAlleles = true;
    for (int k = 0; k < genes; ++k) {
        const GeneticSpectrumVector& gene = k < nCount ? genome.getGene(0, k) : genome.getGene(1, k - nCount);
        work.offsets[k] = static_cast<int>(work.values.size());
        work.substrateOf[k] = gene.getNumber();
        const std::span<const float> values = gene.getValues();
        const std::span<const float> frequencies = gene.getFrequencies();
        const std::size_t count = std::min(values.size(), frequencies.size());
        work.values.insert(work.values.end(), values.begin(), values.begin() + count);
        work.frequencies.insert(work.frequencies.end(), frequencies.begin(), frequencies.begin() + count);
        if (count == 0) everyGeneHasAlleles = false;
    }
    work.offsets[genes] = static_cast<int>(work.values.size());
    work.newSizes.assign(work.values.size(), 0.0);
    work.alleles.resize(genes);
    work.choice.resize(genes);
    work.prefixProducts.resize(genes + 1);

    const double sum = everyGeneHasAlleles ? enumerateCombinations(population.getSize(), genes, work) : 0.0;
    population.setSize(sum);

    // Selection: below the minimum size the spectra are kept as they were.
    if (sum < kMinPopulationSize) return;
    for (int k = 0; k < genes; ++k) {
        GeneticSpectrumVector& gene = k < nCount ? genome.getGene(0, k) : genome.getGene(1, k - nCount);
        const std::span<float> frequencies = gene.frequencies();
        for (int a = 0; a < work.offsets[k + 1] - work.offsets[k]; ++a) {
            frequencies[a] = static_cast<float>(work.newSizes[work.offsets[k] + a] / sum);
        }
    }
}

double GrowthProcessor::enumerateCombinations(double size, int genes, Scratch& work) {
    Increaser& strategy = *strategy_;
    const float kDeath = work.population->getDeathCoefficient();
    const float kFlow = work.population->getOutflowCoefficient();
    const int nCount = work.nCount;
    const int sCount = work.sCount;
    const int pCount = work.pCount;
    const double startSize = work.startSize;
    if (genes == 0) { // only P genes: the whole population is one genotype
        return strategy.increase(size * 1.0, nCount, sCount, pCount, work.alleles, work.substrateOf, work.nsUptake,
                                 work.ssUptake, kDeath, kFlow, startSize);
    }

    work.slot.resize(genes);
    work.accumulator.resize(genes);
    work.states.resize(genes + 1);
    CombinationGrowth job;
    job.genes = genes;
    job.offsets = work.offsets.data();
    job.frequencies = work.frequencies.data();
    job.newSizes = work.newSizes.data();
    job.choice = work.choice.data();
    job.slot = work.slot.data();
    job.accumulator = work.accumulator.data();
    job.prefix = work.prefixProducts.data();
    job.states = work.states.data();
    job.size = size;

    // A built-in strategy works out once what every genotype shares, and
    // grows every genotype itself.
    work.prepared.resize(ModelBoundStrategy::preparedSize(genes, work.values.size()));
    if (bound_ != nullptr && bound_->prepareGenes(nCount, sCount, work.substrateOf, work.nsUptake, work.ssUptake,
                                                  startSize, work.values.data(), work.offsets.data(),
                                                  work.prepared.data()))
        return bound_->growCombinations(job, nCount, sCount, work.prepared.data(), kDeath, startSize);

    // Any other strategy is handed each genotype's alleles and asked for its
    // increase.
    struct EachIncrease {
        Increaser& strategy;
        Scratch& work;
        float kDeath;
        float kFlow;
        GeneChainState start() const { return {}; }
        GeneChainState extend(const GeneChainState& state, int gene, int slot) const {
            work.alleles[static_cast<std::size_t>(gene)] = work.values[static_cast<std::size_t>(slot)];
            return state;
        }
        double finish(const GeneChainState&, double amount) const {
            return strategy.increase(amount, work.nCount, work.sCount, work.pCount, work.alleles, work.substrateOf,
                                     work.nsUptake, work.ssUptake, kDeath, kFlow, work.startSize);
        }
    };
    return growEveryCombination(job, EachIncrease{strategy, work, kDeath, kFlow});
}

void GrowthProcessor::growGenotypes(PolymorphPopulation& population, Scratch& work) {
    fillUptakes(population, work);
    const std::vector<int>& nNumbers = population.getNGeneNumbers();
    const std::vector<int>& sNumbers = population.getSGeneNumbers();
    work.substrateOf.assign(nNumbers.begin(), nNumbers.end());
    work.substrateOf.insert(work.substrateOf.end(), sNumbers.begin(), sNumbers.end());
    work.alleles.resize(work.substrateOf.size());

    double sum = 0;
    for (Genotype& genotype : population.getGenotypes()) {
        const std::vector<float>& nValues = genotype.alleles[0];
        const std::vector<float>& sValues = genotype.alleles[1];
        if (nValues.size() != nNumbers.size() || sValues.size() != sNumbers.size()) {
            // Alleles that do not match the genome's genes cannot be grown.
            sum += genotype.size;
            continue;
        }
        std::copy(nValues.begin(), nValues.end(), work.alleles.begin());
        std::copy(sValues.begin(), sValues.end(), work.alleles.begin() + static_cast<long>(nValues.size()));
        genotype.size = strategy_->increase(genotype.size, work.nCount, work.sCount, work.pCount, work.alleles,
                                            work.substrateOf, work.nsUptake, work.ssUptake,
                                            population.getDeathCoefficient(), population.getOutflowCoefficient(),
                                            work.startSize);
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
