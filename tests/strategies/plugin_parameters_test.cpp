/*
 * Checks that microcosmParameter looks up, by text key, a value in the ModelParameters last passed
 * to publishParametersToPlugins, and gives NaN for an unknown key or when nothing is published.
 * The fixture publishes its own object, so a test edits that object directly and asks again.
 */
#include "strategies/plugin_parameters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "microcosm/parameters.h"

namespace {

// Withdraws the published parameters when a test ends, however it ends.
class PublishedParameters : public ::testing::Test {
protected:
    void SetUp() override { publishParametersToPlugins(&parameters); }
    // The published pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed.
    void TearDown() override { publishParametersToPlugins(nullptr); }
    ModelParameters parameters;
};

TEST_F(PublishedParameters, KeysAndSynonymsReadTheLiveValues) {
    parameters.modelType = kGenotypeModel;
    parameters.mutationDensity = 5;
    parameters.penalty.maxGenes = 12;
    parameters.semiInhibitory.activators = 3;
    parameters.beta.sp.dispersion = 0.25f;
    parameters.mervaTolkash.x0 = 42;
    // Fields not assigned above are expected at their defaults, such as 1 for SIS_INH and 0.8 for
    // LIEBIG_C.
    const struct {
        const char* key;
        double value;
    } cases[] = {
        {"POP_MODEL_TYPE", 1},
        {"MUT_DENSITY", 5},
        {"MUTATION_DENSITY", 5},
        {"PENALTY_MAX_GENES", 12},
        {"PENALTY_K", double(0.37f)}, // single precision, widened
        {"SIS_ACT", 3},
        {"SEMI_INHIBITORY_STRATEGY_ACTIVATORS_NUM", 3},
        {"SIS_INH", 1},
        {"BETA_DISP_SP", 0.25},
        {"BETA_MEAN_NS", 0},
        {"LIEBIG_C", 0.8},
        {"MERVA_TOLKASH_X0", 42},
        {"MERVA_TOLKASH_SIGMA_X", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(microcosmParameter(c.key), c.value) << c.key;

    parameters.liebig.k = 15; // a later change is seen at the next call
    EXPECT_EQ(microcosmParameter("LIEBIG_K"), 15);
}

TEST_F(PublishedParameters, UnknownKeysAndAnUnpublishedModelGiveNaN) {
    for (const char* key : {"liebig_k", "LIEBIG", "MIN_POP_SIZE", "DIFFUSION_RATE", ""}) {
        EXPECT_TRUE(std::isnan(microcosmParameter(key))) << key;
    }
    EXPECT_TRUE(std::isnan(microcosmParameter(nullptr)));
    // LIEBIG_K is a valid key, so NaN below can only come from the withdrawal.
    publishParametersToPlugins(nullptr);
    EXPECT_TRUE(std::isnan(microcosmParameter("LIEBIG_K")));
}

} // namespace
