#pragma once

#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "core/checkpoint_archive.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "microcosm/population_interface.h"
#include "microcosm/synthesis_strategy.h"
#include "population/genetic_spectrum.h"
#include "population/genotype.h"
#include "population/population_genome.h"
#include "population/population_traits.h"
#include "population/substrate_amounts.h"

class Environment;
class GrowthProcessor;

// Organisms of one kind in one cell (or, as a template, in the population
// registry): a size, a genome with allele spectra, uptake and production
// bookkeeping per substrate, a growth processor that applies the trophic
// strategy and a synthesis strategy that computes production.
//
// Kinds: 0 ordinary organisms (this class), 1 infected organisms, 2 free
// phages. Code that must tell them apart asks getKind() and down-casts.
//
// A population whose genome has N, S or P genes ("metabolic" genes) keeps one
// entry per substrate of the cell in its taken/produced/demand lists, a growth
// processor (when its trophic strategy is registered) and a synthesis
// strategy. Without such genes it keeps none of these and never changes size
// by growth. A metabolic gene whose substrate number does not exist in the
// cell is reported when the population is built; such a population neither
// grows nor produces.
class PolymorphPopulation : public _PolymorphPopulation {
public:
    static constexpr int KIND = 0;
    // Demand volume per organism and substrate (single-precision constant).
    static constexpr float DEMAND_PER_ORGANISM = 5.4e-12f;

    // Every population reads the model's parameters, which must outlive it.
    //
    // Registry template of the declaration: lists sized by the given counts,
    // a growth processor, no environment.
    PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount, double size,
                        const PopulationGenome& genome, const PopulationTraits& traits);
    // A population living in `environment`, sized by the cell's substrates.
    PolymorphPopulation(const ModelParameters& parameters, Environment* environment, double size,
                        const PopulationGenome& genome, const PopulationTraits& traits);
    // Registry template of the transfer and gene-loss commands: sized by the
    // given counts, keeps the environment, has no growth processor.
    PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount, Environment* environment,
                        double size, const PopulationGenome& genome, const PopulationTraits& traits);
    // A new population of the kind of `model` with `size` organisms, living
    // in `environment`: a population built from the model's genome and
    // traits, given the model's synthesis strategy by name, its identifier
    // and the constants of the model it can share (see shareConstantsOf).
    // When it can share them all, they are not made first.
    static std::unique_ptr<PolymorphPopulation> newOfKind(const ModelParameters& parameters, Environment* environment,
                                                          double size, const PolymorphPopulation& model);
    // A copy of `source` with another size: the same parameters, the growth
    // processor and synthesis strategy of `source` when they can be shared,
    // else fresh ones, the genotype list rebuilt for the new size, the
    // synthesis strategy name left empty.
    PolymorphPopulation(const PolymorphPopulation& source, double size);
    // An empty population living in `environment`, filled by load().
    PolymorphPopulation(const ModelParameters& parameters, Environment* environment);

    PolymorphPopulation(const PolymorphPopulation&) = delete;
    PolymorphPopulation& operator=(const PolymorphPopulation&) = delete;

    // The declaration order below is the order of the virtual table.
    ~PolymorphPopulation() override;
    std::vector<GeneticSpectrumVector> getProductionGenes() override;
    std::vector<double>& getSSTaken() override { return ssTaken_; }
    std::vector<double>& getNSTaken() override { return nsTaken_; }
    const std::vector<double>& getSSTaken() const { return ssTaken_; }
    const std::vector<double>& getNSTaken() const { return nsTaken_; }
    // Asks for the lists of what the population took up, which lie apart
    // from the object; the object itself should be at hand.
    void prefetchTaken() const {
        __builtin_prefetch(nsTaken_.data());
        __builtin_prefetch(ssTaken_.data());
    }
    double getProductionRate() final { return kind_->traits.productionRate; }
    double getSize() final { return size_; }
    double getSize() const { return size_; }
    // Indexes outside the cell's specific substrates are refused with a warning.
    void setProduced(int substrate, double amount) final;

    // Sets the demand of every substrate the population has an N or S gene
    // for and adds the demand lists to the environment.
    virtual void registerDemand();
    // Takes up to `amount` molecules, limited by capacity coefficient * size
    // minus what was taken already; returns what was taken.
    virtual double takeSS(int substrate, double amount);
    virtual double takeNS(int substrate, double amount);
    // Releases last step's production into the cell, computes the next one
    // and, after a growth in between, consumes own products.
    virtual void releaseProducts();
    // One growth step in iteration `step`. The cell total is not used by
    // this kind.
    virtual void grow(double cellTotal, int step, GrowthContext& growth);
    // One run of the growth processor without the step's bookkeeping.
    virtual void regrow(int step, GrowthContext& growth);
    // Merging subpopulations is defined only for infected and phage kinds;
    // this kind reports a misuse and changes nothing.
    virtual void appendSubpopulation(double size, const std::vector<GeneticSpectrumVector>& phageGenes);
    virtual void appendSubpopulation(const PopulationGenome& genome, double size,
                                     const std::vector<GeneticSpectrumVector>& phageGenes, double phageLoad,
                                     float lysisFraction);
    // "Polymorph:" followed by the spectra of every gene.
    virtual std::string describe();
    virtual PopulationGenome& getGenome() { return genome_; }
    virtual const PopulationGenome& getGenome() const { return genome_; }
    virtual PopulationGenome copyGenome() const { return genome_; }
    // False when an I gene has the number of the phage's first gene.
    virtual bool isSusceptible(const std::vector<GeneticSpectrumVector>& phageGenes) const;
    virtual void synthesize();
    // Scales the taken amounts down and moves own products of specific
    // substrates the population consumes into its uptake; clears the flags.
    virtual void consumeOwnProducts();
    virtual int getKind() const { return KIND; }
    // Everything the population holds, for a checkpoint; load() makes the
    // growth processor and the synthesis strategy anew as they were.
    virtual void save(CheckpointWriter& archive) const;
    virtual void load(CheckpointReader& archive);

    // An empty name stands for "SIMPLE". Replaces the synthesis strategy and
    // records its name and id (also in the genome identifier).
    void setSynthesisStrategy(const std::string& name);
    // For a population made anew from `model`'s genome and traits: takes the
    // model's constants, and its growth processor and synthesis strategy when
    // they keep no state, in place of the equal ones of its own, so that the
    // copies of a kind in many cells read one set of them.
    void shareConstantsOf(const PolymorphPopulation& model);
    // The code listed in "popCodes.txt": bits of the N, S and P masks per
    // substrate, then the I, V and CH masks.
    std::string describeCode() const;
    // Adds the genotype's size to an existing genotype with the same alleles,
    // or appends a copy.
    void addGenotype(const Genotype& genotype);

    const ModelParameters& getParameters() const { return *kind_->parameters; }
    void setSize(double size) { size_ = size; }
    int getIndex() const { return index_; }
    void setIndex(int index) { index_ = index; }
    float getRelativeGrowth() const { return relativeGrowth_; }
    int getGeneCount() const { return geneCount_; }
    const PopulationTraits& getTraits() const { return kind_->traits; }
    // How the specific substrates of its S genes draw a population to a
    // cell: all of them attract, all repel (the inhibitory strategies), or
    // the first ones attract and those after them repel (semi-inhibitory).
    enum class SpecificPull : uint8_t { Attracts, Repels, Mixed };
    static SpecificPull specificPullOf(const std::string& trophicStrategyName);
    // What a population shares with its copies and never changes: the
    // model's parameters, the coefficients and the substrate numbers of its
    // N and S genes (empty without metabolic genes), and the pull of its
    // trophic strategy. Every cell starts with copies of the registry's
    // populations, which hold one of these between them instead of the same
    // lists each. The holders are counted in the object itself, so that a
    // population holds one pointer to it rather than two.
    struct KindConstants : boost::intrusive_ref_counter<KindConstants, boost::thread_safe_counter> {
        const ModelParameters* parameters = nullptr;
        PopulationTraits traits;
        std::vector<int> sGeneNumbers;
        std::vector<int> nGeneNumbers;
        SpecificPull specificPull = SpecificPull::Attracts;
    };
    const KindConstants& getKindConstants() const { return *kind_; }

    float getDeathCoefficient() const { return kind_->traits.deathCoefficient; }
    float getOutflowCoefficient() const { return kind_->traits.outflowCoefficient; }
    double getMotility() const { return kind_->traits.motility; }
    double getNSCapacity() const { return kind_->traits.nsCapacity; }
    double getSSCapacity() const { return kind_->traits.ssCapacity; }
    const std::string& getTrophicStrategyName() const { return kind_->traits.trophicStrategyName; }
    const std::string& getSynthesisStrategyName() const;
    const std::vector<int>& getNGeneNumbers() const { return kind_->nGeneNumbers; }
    const std::vector<int>& getSGeneNumbers() const { return kind_->sGeneNumbers; }
    std::span<const double> getSSProduced() const { return amounts_.produced(); }
    std::span<const float> getNSDemand() const { return amounts_.nsDemand(); }
    std::span<const float> getSSDemand() const { return amounts_.ssDemand(); }
    Environment* getEnvironment() const { return environment_; }
    void setEnvironment(Environment* environment) { environment_ = environment; }
    bool isReleased() const { return released_; }
    bool isGrown() const { return grown_; }
    // False when a metabolic gene names a substrate the cell does not have.
    bool genesFitSubstrates() const { return genesFitSubstrates_; }

    GrowthProcessor* getGrowthProcessor() const { return growthProcessor_.get(); }
    // Replaces the growth processor (null removes it).
    void setGrowthProcessor(std::unique_ptr<GrowthProcessor> processor);
    SynthesisStrategy* getSynthesisStrategy() const { return synthesisStrategy_.get(); }

    // Only the genotype model fills the list; it is made at the first use.
    GenotypeList& getGenotypes();
    const GenotypeList& getGenotypes() const;

protected:
    void setRelativeGrowth(float value) { relativeGrowth_ = value; }
    // Runs the growth processor once, if there is one.
    void runGrowthProcessor(int step, GrowthContext& growth);
    // One gene as describe() lists it: name, then (value, frequency) pairs.
    static void describeGene(std::ostream& out, const GeneticSpectrumVector& gene);
    // The genes of groups firstGroup..lastGroup (0 N .. 4 CH) in order.
    void describeGroups(std::ostream& out, int firstGroup, int lastGroup) const;

private:
    enum class Processor { Create, None };
    PolymorphPopulation(const ModelParameters& parameters, int nsCount, int ssCount, Environment* environment,
                        double size, const PopulationGenome& genome, const PopulationTraits& traits,
                        Processor processor);
    // Checks the metabolic genes against the substrate counts, sizes the
    // lists and creates the owned objects.
    void sizeLists(int nsCount, int ssCount, Processor processor);
    // Whether every metabolic gene names a substrate of the cell; each one
    // that does not is reported when `report` is set.
    bool checkGeneNumbers(int nsCount, int ssCount, bool report = true) const;
    // Empty uptake and production lists for the cell's substrates.
    void sizeTakenLists(int nsCount, int ssCount);
    // Whether a population of this one's kind, built for `parameters` and a
    // cell of these substrate counts, would share all this one's constants,
    // and would make nothing on the way that says anything or that a
    // plug-in makes.
    bool newOfKindSharesAll(const ModelParameters& parameters, int nsCount, int ssCount) const;
    struct OfKind {};
    // That population (newOfKind), when newOfKindSharesAll holds.
    PolymorphPopulation(const PolymorphPopulation& model, Environment* environment, double size, int nsCount,
                        int ssCount, OfKind);
    void createGrowthProcessor();
    // Shares the source's synthesis strategy when it is a built-in that keeps
    // no state and is the one the identifier names; otherwise makes one.
    void shareOrCreateSynthesisStrategy(const PolymorphPopulation& source);
    // Hands the parameters to a built-in synthesis strategy.
    void bindSynthesisStrategy();
    // Every change of the synthesis strategy goes through here.
    void useSynthesisStrategy(std::shared_ptr<SynthesisStrategy> strategy);

    double size_;
    PopulationGenome genome_;
    int index_ = 0;
    float relativeGrowth_ = 0;
    int geneCount_ = 0;
    bool released_ = false;
    bool grown_ = false;
    bool genesFitSubstrates_ = true;
    // Whether the synthesis strategy is the built-in SIMPLE one, which the
    // population then runs without going through the plug-in interface (a
    // flag rather than a pointer: every cell holds its populations).
    bool simpleSynthesis_ = false;
    static boost::intrusive_ptr<const KindConstants> makeKind(const ModelParameters& parameters,
                                                              const PopulationTraits& traits,
                                                              const PopulationGenome& genome);
    boost::intrusive_ptr<const KindConstants> kind_;
    std::vector<double> nsTaken_;
    std::vector<double> ssTaken_;
    SubstrateAmounts amounts_;
    Environment* environment_ = nullptr;
    // Both are shared with the population this one was copied from when
    // they keep no state of their own (built-in strategies in the spectra
    // model); every cell's copy of a registry population then uses the
    // registry's objects instead of making its own.
    boost::intrusive_ptr<GrowthProcessor> growthProcessor_;
    std::shared_ptr<SynthesisStrategy> synthesisStrategy_;
    // Null when no name was given; copies have none.
    std::unique_ptr<const std::string> synthesisStrategyName_;
    std::unique_ptr<GenotypeList> genotypes_;
};

// Asks for the objects of these populations all at once. They lie apart in
// memory, and a pass over a cell's populations that reads each through a
// virtual call or a pointer would otherwise wait for them one by one.
inline void prefetchPopulations(std::span<PolymorphPopulation* const> populations) {
    for (const PolymorphPopulation* population : populations) {
        // The object need not start a cache line: its last byte may lie one
        // line further than its size alone would say.
        const char* object = reinterpret_cast<const char*>(population);
        for (std::size_t line = 0; line < sizeof(PolymorphPopulation); line += 64) __builtin_prefetch(object + line);
        __builtin_prefetch(object + sizeof(PolymorphPopulation) - 1);
    }
}
