#include "run_fixture.h"

namespace {

using GeneticEventsRun = RunFixture;

// Two cells, two nonspecific substrates, two populations with N genes.
const char* const kModel =
    "declare\nDIMENSION = 1D: 2\nNONSPECIFIC = 2\nSPECIFIC = 1\nSUBSTRATES_NS = 1, 1\nSUBSTRATES_SS = 1\n"
    "VOLUME = 2\n"
    "POPULATION = 1\nPOP_NAME = first\nSIZE = 2e6\n"
    "GENE_N = 1; allele_values: 1, 5; allele_concentrations: 0.5, 0.5\n"
    "GENE_N = 2; allele_values: 2; allele_concentrations: 1\nend pop\n"
    "POPULATION = 2\nPOP_NAME = second\nSIZE = 2e6\n"
    "GENE_N = 1; allele_values: 3; allele_concentrations: 1\n"
    "GENE_S = 1; allele_values: 4; allele_concentrations: 1\nend pop\n"
    "end declare\n";

TEST_F(GeneticEventsRun, NewKindsAppearInEveryStatisticsFile) {
    Result result = runScript(std::string(kModel) +
                              "MUTATION = LOCATION:1; POP:1; GENE_TYPE:N; SUB_NUM:1; FROM:1; TO:5.0005; COUNT:0.5\n"
                              "GENE_LOSS = LOCATION:2; POP:1; GENE_TYPE:N; SUB_NUM:2; COUNT:0.1\n"
                              "HORIZONTAL_TRANSFER = LOCATION:1; ACCEPTOR:2; DONOR:1; GENE_TYPE:N; SUB_NUM:2; "
                              "P_SIZE:1000; ALLELE:GREATEST:1\n"
                              "ITERATE = 1\n");
    EXPECT_EQ(result.status, 0);
    const std::string log = runLog();
    // The mutant lies within the tolerance of allele 5, so it merges into it.
    EXPECT_NE(log.find("Iter 1:\tCell: (1,1,1); Mutation: gene 0 (type 0) from 1 to 5.0005"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Iter 1:\tCell: (2,1,1); "), std::string::npos) << log;

    // Two new registry entries: the first population without N gene 2, and
    // the second with N gene 2 from the first.
    const std::string codes = readFile("popCodes.txt");
    EXPECT_NE(codes.find("P3:\t| 1 0 | 0 | 0 | "), std::string::npos) << codes;
    EXPECT_NE(codes.find("P4:\t| 1 1 | 1 | 0 | "), std::string::npos) << codes;
    // Entries beyond the declared names are named by kind, without a header.
    const std::string biography = readFile("statistics/biography/Pop3.txt");
    EXPECT_EQ(biography.rfind("0\t", 0), 0u) << biography;
    EXPECT_TRUE(exists("statistics/biography/Pop4.txt"));
    EXPECT_TRUE(exists("statistics/biography/first.txt"));
    // Population-size lines gain the new columns from the swap after they appeared.
    const std::string sizes = readFile("popSize.txt");
    const std::string firstLine = sizes.substr(0, sizes.find('\n'));
    EXPECT_EQ(std::count(firstLine.begin(), firstLine.end(), '\t'), 4) << sizes;
}

} // namespace
