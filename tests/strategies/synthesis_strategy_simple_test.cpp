/*
 * Checks how SynthesisStrategySimple turns a population's production genes into amounts per
 * substrate: size times production rate times the frequency-weighted mean allele, stored through
 * setProduced. Each run binds a new strategy to the parameters first, and the tests vary the model
 * type, the genes and the population class.
 */
#include "strategies/synthesis_strategy_simple.h"

#include <gtest/gtest.h>

#include "population/population_fixtures.h"
#include "space/environment.h"
#include "strategies/model_bound_strategy.h"
#include "support/capture_stderr.h"

namespace {

using namespace fixtures;

// Three specific substrates; P gene 2 with alleles 0.5 and 1.0 at 0.2 and 0.8.
Environment cell(const ModelParameters& parameters) {
    return Environment(parameters, SubstratesSet(1, {1}, 3, {1, 1, 1}, 1), 1);
}
PopulationGenome producer() { return genome({gene(0, 0)}, {}, {gene(2, 2, {0.5f, 1}, {0.2f, 0.8f})}); }

// The strategy as a population runs it: bound to the model's parameters.
void synthesize(const ModelParameters& parameters, _PolymorphPopulation& population) {
    SynthesisStrategySimple strategy;
    // Binding has to come before synthesize, which takes only the population yet depends on the
    // model type.
    bindToModel(strategy, parameters);
    strategy.synthesize(population);
}

TEST(SynthesisStrategySimple, ProductionIsSizeTimesMeanAlleleTimesRateInBothModels) {
    for (int model : {2, 1}) {
        SCOPED_TRACE(model);
        const ModelParameters parameters = modelType(model);
        Environment environment = cell(parameters);
        PolymorphPopulation population(parameters, &environment, 1000, producer(), traits());
        population.setProduced(0, 42);
        synthesize(parameters, population);
        // The mean allele is 0.5 * 0.2 + 1.0 * 0.8 = 0.9; times 1000 in size and a rate of 1e7
        // that makes 9e9. The alleles and frequencies are floats, hence the relative tolerance.
        EXPECT_NEAR(population.getSSProduced()[2], 9e9, 9e9 * 1e-6);
        EXPECT_DOUBLE_EQ(population.getSSProduced()[0], 42); // no P gene for it: untouched
        EXPECT_DOUBLE_EQ(population.getSSProduced()[1], 0);
    }
}

TEST(SynthesisStrategySimple, NoProductionGenesOrUnknownModelSetNothing) {
    Environment environment = cell(defaults);
    PolymorphPopulation population(defaults, &environment, 1000, genome({gene(0, 0)}), traits());
    population.setProduced(1, 42);
    synthesize(defaults, population);
    EXPECT_DOUBLE_EQ(population.getSSProduced()[1], 42);

    const ModelParameters unknown = modelType(3);
    PolymorphPopulation producing(unknown, &environment, 1000, producer(), traits());
    // Capturing starts after the population is built, so the text compared below comes from
    // synthesize alone.
    CaptureStderr err;
    synthesize(unknown, producing);
    // The message keeps its historical wording.
    EXPECT_EQ(err.text(), "Oops! Settings" "::POP_MODEL_TYPE == 3\n");
    EXPECT_DOUBLE_EQ(producing.getSSProduced()[2], 0);
}

// A population known only through the plug-in interface.
class InterfaceOnlyPopulation : public _PolymorphPopulation {
public:
    std::vector<GeneticSpectrumVector> getProductionGenes() override { return {gene(1, 2, {2}, {1})}; }
    // No expected value here depends on the taken amounts, so both accessors can share one empty
    // vector.
    std::vector<double>& getSSTaken() override { return taken; }
    std::vector<double>& getNSTaken() override { return taken; }
    double getProductionRate() override { return 10; }
    double getSize() override { return 100; }
    // Only substrates 0 and 1 exist; at() throws for any other index instead of writing out of
    // bounds.
    void setProduced(int substrate, double amount) override { produced.at(substrate) = amount; }
    std::vector<double> taken;
    std::vector<double> produced = std::vector<double>(2, 0.0);
};

TEST(SynthesisStrategySimple, WorksThroughThePluginInterface) {
    InterfaceOnlyPopulation population;
    synthesize(defaults, population);
    // Size 100 times rate 10 times allele 2 at frequency 1 gives 2000.
    EXPECT_DOUBLE_EQ(population.produced[1], 2000);
}

} // namespace
