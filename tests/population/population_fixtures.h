#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/model_parameters.h"
#include "microcosm/increaser.h"
#include "population/growth_processor.h"
#include "population/polymorph_population.h"
#include "population/population_genome.h"
#include "population/population_traits.h"

namespace fixtures {

using Floats = std::vector<float>;
using GeneList = PopulationGenome::GeneList;

inline GeneticSpectrumVector gene(int number, int type, Floats values = {1}, Floats frequencies = {1},
                                  const std::string& name = "g") {
    return GeneticSpectrumVector(number, std::move(values), std::move(frequencies), type, name);
}

// Strategy ids 0 (the first trophic name) and 0 ("SIMPLE").
inline PopulationGenome genome(GeneList n, GeneList s = {}, GeneList p = {}, GeneList i = {}, GeneList ch = {}) {
    return PopulationGenome(0, 0, n, s, p, i, ch);
}

inline PopulationTraits traits(double nsCapacity = 10, double ssCapacity = 10, const std::string& trophic = "SYMBIOTIC") {
    PopulationTraits t;
    t.motility = 0.5;
    t.deathCoefficient = 0.25f;
    t.outflowCoefficient = 0.5f;
    t.trophicStrategyName = trophic;
    t.productionRate = 1e7;
    t.nsCapacity = nsCapacity;
    t.ssCapacity = ssCapacity;
    return t;
}

// One strategy call as the growth code made it.
struct IncreaseCall {
    double amount;
    int nN, nS, nP;
    Floats alleles;
    std::vector<int> substrateOf;
    std::vector<double> nsUptake, ssUptake;
    float kDeath, kFlow;
    double populationSize;
};

// A strategy whose result is a rule of the test's choosing; records its calls.
class ScriptedIncreaser : public Increaser {
public:
    using Rule = std::function<double(double amount, const Floats& alleles)>;
    ScriptedIncreaser(Rule rule, std::vector<IncreaseCall>* calls) : rule_(std::move(rule)), calls_(calls) {}

    double increase(double amount, int nN, int nS, int nP, const Floats& alleles, const std::vector<int>& substrateOf,
                    const std::vector<double>& nsUptake, const std::vector<double>& ssUptake, float kDeath,
                    float kFlow, double populationSize) override {
        if (calls_) {
            calls_->push_back(
                {amount, nN, nS, nP, alleles, substrateOf, nsUptake, ssUptake, kDeath, kFlow, populationSize});
        }
        return rule_(amount, alleles);
    }

private:
    Rule rule_;
    std::vector<IncreaseCall>* calls_;
};

inline void useStrategy(PolymorphPopulation& population, ScriptedIncreaser::Rule rule,
                        std::vector<IncreaseCall>* calls = nullptr) {
    population.setGrowthProcessor(std::make_unique<GrowthProcessor>(
        population.getParameters(), "SCRIPTED", std::make_unique<ScriptedIncreaser>(std::move(rule), calls)));
}

// The parameters of a script that declares none of them (spectra model).
inline const ModelParameters defaults{};

// One growth of the population in iteration `step`, with a growth context of
// its own.
inline void growOnce(PolymorphPopulation& population, double cellTotal = 0, int step = 0) {
    GrowthContext growth;
    population.grow(cellTotal, step, growth);
}

// The defaults with another model type.
inline ModelParameters modelType(int type) {
    ModelParameters parameters;
    parameters.modelType = type;
    return parameters;
}

} // namespace fixtures
