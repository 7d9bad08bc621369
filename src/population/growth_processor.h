#pragma once

#include "core/checkpoint_archive.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "microcosm/increaser.h"
#include "population/mutation_schedule.h"

class ModelBoundStrategy;
class PolymorphPopulation;

// Grows one population per step with its trophic strategy; selection happens
// here.
//
// Spectra model (model type 2): every combination of one allele per N and
// S gene is a genotype of size (population size x product of its allele
// frequencies); each is grown by the strategy, the population size becomes
// the sum and each allele's frequency its share of the new size.
// Monomorph model (any other type): each genotype of the population's list is
// grown by the strategy, after the population's mutation schedule has had its
// chance to fire.
//
// The flattened allele arrays, the vectors handed to the strategy and the
// values of the growth in progress are working storage of the thread that
// runs the step, not of the processor, which keeps only what lasts between
// growths. They keep their capacity from step to step, so steady-state steps
// allocate nothing. A processor that keeps nothing between growths (see
// shareable()) can thus serve the populations of one kind in every cell at
// once, on any number of threads.
// Counted in the object itself: the populations that share one hold a
// single pointer each.
class GrowthProcessor : public boost::intrusive_ref_counter<GrowthProcessor, boost::thread_safe_counter> {
public:
    // Creates the strategy from the trophic registry; an unknown name is
    // reported and leaves the processor without a strategy. The parameters
    // must outlive the processor.
    GrowthProcessor(const ModelParameters& parameters, const std::string& strategyName);
    // With a strategy object of the caller's (may be null).
    GrowthProcessor(const ModelParameters& parameters, std::string strategyName, std::unique_ptr<Increaser> strategy);
    ~GrowthProcessor();

    GrowthProcessor(const GrowthProcessor&) = delete;
    GrowthProcessor& operator=(const GrowthProcessor&) = delete;

    // One growth step of `population` in iteration `step`. Nothing happens
    // below the minimum population size or without a strategy; otherwise the
    // population's CCONS_NSP is written into the context before the strategy
    // sees it.
    void growStep(PolymorphPopulation& population, int step, GrowthContext& growth);

    const std::string& getStrategyName() const { return strategyName_; }
    bool hasStrategy() const { return strategy_ != nullptr; }
    const std::vector<MutationEvent>& getMutationSchedule() const { return mutationSchedule_; }
    // True when one processor may grow many populations, on several threads
    // at once: the spectra model (no mutation schedule) with a built-in
    // strategy that remembers nothing from one growth to the next. A plug-in
    // strategy may keep state of its own, so it is never shared.
    bool shareable() const;

    // The state that lasts from one growth to the next (the mutation
    // schedule once read); the strategy is made anew from its name.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);

private:
    struct Scratch;
    // The calling thread's working storage.
    static Scratch& scratch();

    void growSpectra(PolymorphPopulation& population, Scratch& work);
    // Grows every allele combination of the flattened genes; returns the sum.
    double enumerateCombinations(double size, int genes, Scratch& work);
    void growGenotypes(PolymorphPopulation& population, Scratch& work);
    void applyMutationSchedule(PolymorphPopulation& population, int step);
    static void fillUptakes(PolymorphPopulation& population, Scratch& work);

    const ModelParameters* parameters_;
    std::string strategyName_;
    std::unique_ptr<Increaser> strategy_;
    // The strategy's built-in side, told about every growth; null for a
    // plug-in or a strategy that needs no context.
    ModelBoundStrategy* bound_ = nullptr;
    std::vector<MutationEvent> mutationSchedule_;
    bool scheduleLoaded_ = false;

};
