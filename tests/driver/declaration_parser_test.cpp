/*
 * Feeds declaration lines to an OrvProcessor3D and checks the settings they leave behind.
 * parseDeclaration matches the key before "=" and stores the value in the model parameters, the
 * run parameters or the declarations; unreadable values throw ScriptStop. Later tests fill the
 * declarations directly and check the distribution and gradient lookups built on them.
 */
#include "support/capture_stderr.h"

#include "driver/orv_processor.h"
#include "core/script_stop.h"
#include "core/model_parameters.h"

#include <gtest/gtest.h>

namespace {

// A processor of its own for each test, fed line by line.
class DeclarationTest : public ::testing::Test {
protected:
    // Each line replaces the whole script and is parsed at index 0, so this suits single-line
    // declarations only. Settings add up from one line to the next because the processor stays the
    // same.
    void declare(std::initializer_list<const char*> declarations) {
        for (const char* line : declarations) {
            processor.lines.assign(1, line);
            std::size_t index = 0;
            processor.parseDeclaration(index);
        }
    }

    OrvProcessor3D processor;
};

TEST_F(DeclarationTest, DefaultsHoldWithoutDeclarations) {
    EXPECT_EQ(processor.parameters.modelType, 2);
    EXPECT_EQ(processor.parameters.penalty.maxGenes, 30);
    EXPECT_FLOAT_EQ(processor.parameters.penalty.k, 0.37f);
    EXPECT_DOUBLE_EQ(processor.parameters.liebig.c, 0.8);
    EXPECT_FLOAT_EQ(processor.parameters.beta.ns.dispersion, 0.1f);
    EXPECT_EQ(processor.runParameters.antiviscosity, 1u);
    EXPECT_EQ(processor.declarations.dimension, 3);
}

TEST_F(DeclarationTest, KeysAndSynonymsSetTheirMembers) {
    // Key case, leading spaces and spaces around "=" make no difference. An unknown key such as
    // VOLUMEX does not stop the run, and "MUT_DENSITY : 9" leaves the earlier 5 in place because
    // it has no "=".
    declare({"mut_density = 5", "   LIEBIG_K=7.5", "SIS_ACT = 2", "SEMI_INHIBITORY_STRATEGY_ACTIVATORS_NUM = 3",
             "SIS_INH=4", "BETA_DISP_SP = 0.25", "DIFR = 0.125", "ANTIVISCOSITY = 4", "HOR_PROBABILITY = 0.5",
             "HGT_SS_PROB = 0.25", "GL_SP_PROB = 0.75", "GENE_LOSS_PROBABILITY = 0.01",
             "MERVA_TOLKASH_C3 = 9", "VOLUMEX = 3", "// PENALTY_K = 1", "MUT_DENSITY : 9"});
    EXPECT_DOUBLE_EQ(processor.parameters.mutationDensity, 5);
    EXPECT_DOUBLE_EQ(processor.parameters.liebig.k, 7.5);
    EXPECT_EQ(processor.parameters.semiInhibitory.activators, 3); // the later synonym wins
    EXPECT_EQ(processor.parameters.semiInhibitory.inhibitors, 4);
    EXPECT_FLOAT_EQ(processor.parameters.beta.sp.dispersion, 0.25f);
    EXPECT_FLOAT_EQ(processor.parameters.penalty.k, 0.37f); // commented out
    EXPECT_DOUBLE_EQ(processor.parameters.mervaTolkash.c3, 9);
    EXPECT_DOUBLE_EQ(processor.runParameters.diffusionRate, 0.125);
    EXPECT_EQ(processor.runParameters.antiviscosity, 4u);
    EXPECT_FLOAT_EQ(processor.runParameters.hgtProbability, 0.5f);
    EXPECT_FLOAT_EQ(processor.runParameters.hgtSsProbability, 0.25f);
    EXPECT_FLOAT_EQ(processor.runParameters.glSpProbability, 0.75f);
    EXPECT_FLOAT_EQ(processor.runParameters.geneLossProbability, 0.01f);
}

TEST_F(DeclarationTest, MalformedValuesStopTheRun) {
    // In turn: a fraction for a whole number, text after the number, no "=", a blank line, no key
    // and no value.
    for (const char* line : {"PENALTY_MAX_GENES = 7.5", "LIEBIG_K = 5x", "LIEBIG_K", "   ", "= 5", "SIS_ACT = "}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(declare({line}), ScriptStop);
    }
    // The refused 7.5 must not leave a cut-off 7 behind.
    EXPECT_EQ(processor.parameters.penalty.maxGenes, 30);
}

TEST_F(DeclarationTest, MinimumPopulationSizeStaysFixed) {
    CaptureStderr err;
    // Declaring 10 repeats the fixed value and passes silently; only the 5 draws the warning.
    declare({"MIN_POP_SIZE = 10", "MIN_P_SIZE = 5"});
    EXPECT_EQ(kMinPopulationSize, 10);
    EXPECT_EQ(err.text(), "Warning! The minimum population size is fixed at 10; the declared 5 is not used.\n");
}

TEST_F(DeclarationTest, RandomSeedBecomesTheRunSeedUnlessTheCommandLineGivesOne) {
    declare({"RANDOM_SEED = 12345"});
    EXPECT_EQ(processor.runSeed(), 12345u);
    EXPECT_FALSE(processor.seedFromClock);
    // The command line seed wins even when RANDOM_SEED is declared after it is set.
    processor.options.seed = 7;
    declare({"RANDOM_SEED = 12345"});
    EXPECT_EQ(processor.runSeed(), 7u);
    // The declared seed is still parsed when it will not be used, so bad text stops the run all
    // the same.
    EXPECT_THROW(declare({"RANDOM_SEED = many"}), ScriptStop);
}

TEST_F(DeclarationTest, DistributionsOfEachKind) {
    processor.declarations.dimension = 1;
    processor.declarations.nsCount = 2;
    processor.declarations.nsDistributions = {"HOMOGENEOUS", "user_defined:(2)=4;(3)=5"};
    processor.declarations.populationDistributions = {"user_defined:(1)=250"};
    auto substrates = processor.parseUserDefinedDistributions('N');
    ASSERT_EQ(substrates.size(), 2u);
    // HOMOGENEOUS names no cells but keeps its empty place, so positions in the result still match
    // the substrate numbers.
    EXPECT_TRUE(substrates[0].empty());
    ASSERT_EQ(substrates[1].size(), 2u);
    EXPECT_FLOAT_EQ(substrates[1][1].value, 5);
    auto populations = processor.parseUserDefinedDistributions('P');
    ASSERT_EQ(populations.size(), 1u);
    // Population entries carry their number in size, substrate entries in value.
    EXPECT_DOUBLE_EQ(populations[0][0].size, 250);

    CaptureStderr err;
    EXPECT_TRUE(processor.parseUserDefinedDistributions('X').empty());
    // For an unknown letter the result is -1, the same answer as for a substrate without a
    // gradient.
    EXPECT_EQ(processor.gradientValue(0, 0, 0, 'Q', 0), -1);
    EXPECT_EQ(err.text(), "Wrong type of distribution! Only N, S and P are allowed.\n"
                          "Wrong type of gradient! Only N, S and P are allowed.\n");
}

TEST_F(DeclarationTest, GradientValueUsesDeclaredConcentrations) {
    processor.declarations.ssConcentrations = {2, 100};
    processor.declarations.ssGradients = {{1, 0.5, 0, 0}};
    // Two steps along x give (1 + 2 * 0.5) * 100 = 200.
    EXPECT_DOUBLE_EQ(processor.gradientValue(2, 0, 0, 'S', 1), 200);
    // Substrate 0 has a concentration but no gradient record.
    EXPECT_DOUBLE_EQ(processor.gradientValue(2, 0, 0, 'S', 0), -1);
}

} // namespace
