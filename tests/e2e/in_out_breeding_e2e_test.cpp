#include "run_fixture.h"

namespace {

using InOutBreedingRun = RunFixture;

const char* const kScript =
    "declare\nNONSPECIFIC = 1\nSPECIFIC = 2\nSUBSTRATES_NS = 1\nSUBSTRATES_SS = 1, 1\nVOLUME = 1\n"
    "POPULATION = 1\nSIZE = 1e6\nINCREASER = IN_OUT\n"
    "GENE_S = 1; allele_values: 4, 5; allele_concentrations: 0.5, 0.5\n"
    "GENE_S = 2; allele_values: 5, 6; allele_concentrations: 0.5, 0.5\nend pop\n"
    "end declare\nITERATE = 3\n";

TEST_F(InOutBreedingRun, LandscapeFilesAreReadAndViewsWritten) {
    writeFile("fitnessConstructor0.txt", "gen height slope px py rise rx ry outside rim\n"
                                         "1 3 0.5 5 5 0.25 1 1 0.5 1\n");
    writeFile("distrParameters0.txt", "mean 5 dispersion 1 size 1000 min 0 max 10\n");
    Result result = runScript(kScript);
    EXPECT_EQ(result.status, 0) << result.err;
    // The first growth (generation 1) loads the landscape and writes its view;
    // the genotype at the centre finds the peak.
    EXPECT_TRUE(exists("fitnessView_0_on_1_generation.txt")) << runLog();
    EXPECT_TRUE(exists("peak_detected_0.txt"));
}

TEST_F(InOutBreedingRun, MissingLandscapeStopsTheRunNamingTheFile) {
    Result result = runScript(kScript);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Run stopped at script line 13 \"ITERATE = 3\": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("fitnessConstructor0.txt"), std::string::npos) << result.err;
    // What was recorded before the stop is written out.
    EXPECT_EQ(readFile("popSize.txt"), "1e+06\t\n");
}

} // namespace
