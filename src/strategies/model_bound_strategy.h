#pragma once

#include <vector>

#include "core/checkpoint_archive.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "strategies/every_combination.h"

class Increaser;
class SynthesisStrategy;

// The side of a built-in strategy that plug-ins never see. A strategy that
// reads the model's parameters, or the growth in progress, derives from this
// besides its public interface; whoever puts a strategy to work looks for
// this side once (bindToModel) and keeps what it found.
class ModelBoundStrategy {
public:
    // The parameters stay owned by the caller and must outlive the strategy;
    // later changes to them are seen.
    void bindParameters(const ModelParameters& parameters) { parameters_ = &parameters; }

    // Called at the start of every growth of a population, before its first
    // genotype is grown; the context stays valid until that growth ends.
    virtual void beginGrowth(const GrowthContext&) {}

    // What an increase works out from the uptakes and a gene's allele alone
    // is the same for every genotype of one growth. A strategy may do that
    // once: told the genes' substrates, the uptakes over capacity, the
    // population's size and every allele value of every gene (`values`,
    // those of gene g from offsets[g] to offsets[g + 1]; N genes, then S
    // genes), it fills `prepared` with preparedSize values and returns true.
    // growCombinations, given them, then grows every genotype of the growth
    // (see growEveryCombination) with exactly the increase that `increase`
    // gives each. A strategy without such a part returns false and is asked
    // for increase genotype by genotype.
    static std::size_t preparedSize(int genes, std::size_t values) { return static_cast<std::size_t>(genes) + values; }
    virtual bool prepareGenes(int /*nN*/, int /*nS*/, const std::vector<int>& /*substrateOf*/,
                              const std::vector<double>& /*nsUptake*/, const std::vector<double>& /*ssUptake*/,
                              double /*populationSize*/, const float* /*values*/, const int* /*offsets*/,
                              double* /*prepared*/) const {
        return false;
    }
    // Returns the sum of the genotypes' new sizes.
    virtual double growCombinations(const CombinationGrowth& /*job*/, int /*nN*/, int /*nS*/,
                                    const double* /*prepared*/, float /*kDeath*/,
                                    double /*populationSize*/) const {
        return 0;
    }
    // What a strategy remembers from one growth to the next, for a
    // checkpoint; most remember nothing.
    virtual void save(CheckpointWriter&) const {}
    virtual void load(CheckpointReader&) {}
    // True for a strategy that remembers something between calls; one that
    // does not may serve many populations, on several threads at once.
    virtual bool keepsState() const { return false; }

protected:
    ModelBoundStrategy() = default;
    ModelBoundStrategy(const ModelBoundStrategy&) = default;
    ModelBoundStrategy& operator=(const ModelBoundStrategy&) = default;
    ~ModelBoundStrategy() = default;

    const ModelParameters& parameters() const { return *parameters_; }

private:
    const ModelParameters* parameters_ = nullptr;
};

// Binds a strategy to the parameters when it has a model-bound side, and
// returns that side (null for a strategy without one, a plug-in's in
// particular).
ModelBoundStrategy* bindToModel(Increaser& strategy, const ModelParameters& parameters);
ModelBoundStrategy* bindToModel(SynthesisStrategy& strategy, const ModelParameters& parameters);
