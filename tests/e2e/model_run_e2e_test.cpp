/*
 * Runs the simulator on short scripts built in the tests and compares the exit status, console
 * text, log and tables it leaves with expected text. A test passes its script to runScript, then
 * reads the results through readFile, exists and runLog. Where a test runs several scripts, the
 * results of one must be read before the next starts, because the same file names are used again.
 * The expected tables are exact, tabs and trailing newlines included, so a change to the output
 * format shows up here as well as a change to the numbers.
 */
#include "run_fixture.h"

#include <regex>

namespace {

using ModelRun = RunFixture;

// Counts newline characters, so a last line without its newline is not counted and empty text
// gives 0.
int countLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(ModelRun, SubstrateNamesFollowTheFormOfTheirDeclaration) {
    // A SUBSTRATES block after VOLUME keeps its names (unnamed ones count from 1);
    // substrates declared by lists are named from 0.
    Result block = runScript("declare\nVOLUME = 1\nSUBSTRATES\nNSUB\nEND NSUB\nNSUB\nSUB_NAME = glucose\nEND NSUB\n"
                             "SSUB\nSUB_NAME = acetate\nEND SSUB\nend substrates\nend declare\n");
    EXPECT_EQ(block.status, 0);
    EXPECT_TRUE(exists("statistics/biography/N1.txt"));
    EXPECT_TRUE(exists("statistics/biography/glucose.txt"));
    EXPECT_TRUE(exists("statistics/biography/acetate.txt"));

    Result lists = runScript("declare\nNONSPECIFIC = 2\nSPECIFIC = 1\nSUBSTRATES_NS = 1, 2\nSUBSTRATES_SS = 3\n"
                             "VOLUME = 1\nend declare\n");
    EXPECT_EQ(lists.status, 0);
    // The script has no ITERATE, so the table holds just the row for iteration 0, followed by the
    // declared concentration: 1 for N0, 2 for N1 and 3 for S0.
    EXPECT_EQ(readFile("statistics/biography/N0.txt"), "N0\t(1, 1, 1)\t\n0\t1\t\n");
    EXPECT_EQ(readFile("statistics/biography/N1.txt"), "N1\t(1, 1, 1)\t\n0\t2\t\n");
    EXPECT_EQ(readFile("statistics/biography/S0.txt"), "S0\t(1, 1, 1)\t\n0\t3\t\n");
    // Here one row carries all the substrates, with the labels NS and SS marking where each group
    // of values begins.
    EXPECT_EQ(readFile("dump.substr.txt"), "NS\t1\t2\tSS\t3\t\n");
}

// Spliced into larger scripts, so it must end with a newline. It takes up four script lines;
// adding or removing one shifts the line numbers expected in DeclarationMessagesLandInTheLog.
const char* const kOneSubstrate = "NONSPECIFIC = 1\nSPECIFIC = 0\nSUBSTRATES_NS = 1\nSUBSTRATES_SS = \n";

TEST_F(ModelRun, DistributionsSpreadPopulationsOverTheCells) {
    Result result = runScript(std::string("declare\nDIMENSION = 1D: 3\n") + kOneSubstrate +
                              "VOLUME = 3\n"
                              "POPULATION = 1\nSIZE = 100\nDISTRIBUTION = GRAD: 1\nend pop\n"
                              "PHAGE = 2\nSIZE = 60\nGENE_V = 1; allele_values: 10; allele_concentrations: 1\nend phage\n"
                              "POPULATION = 3\nSIZE = 5\nGENE_N = 1; allele_values: 1; allele_concentrations: 1\n"
                              "(2)=40; (3)=7\n(3)=8\nend pop\n"
                              "end declare\n");
    EXPECT_EQ(result.status, 0);
    // The whole output can be compared, time included, because nothing is iterated and only the
    // initial state is swapped.
    EXPECT_EQ(result.out, "1D version is loading...\nIter #0 swapping history to disk\nTime elapsed: 0 sec\n");
    // A gradient multiplies the declared size (100, 200, 300: 600 in all); a
    // homogeneous phage of 60 is split over the three cells; cell entries
    // place the third population, the last entry for a cell winning.
    EXPECT_EQ(readFile("statistics/1.1.1_popSize.txt"), "100\t20\t0\t\n");
    EXPECT_EQ(readFile("statistics/2.1.1_popSize.txt"), "200\t20\t40\t\n");
    EXPECT_EQ(readFile("statistics/3.1.1_popSize.txt"), "300\t20\t8\t\n");
    // The lattice table sums the cell tables column by column: 100+200+300, 3*20 and 0+40+8. The
    // third population's SIZE = 5 appears nowhere, since its cell entries decide what is placed,
    // and cell 1, which has no entry, gets 0.
    EXPECT_EQ(readFile("popSize.txt"), "600\t60\t48\t\n");
    // A biography turns the table round: one population per file with the cells as columns, where
    // a cell's file has the populations as columns.
    EXPECT_EQ(readFile("statistics/biography/P1.txt"), "P1\t(1, 1, 1)\t(2, 1, 1)\t(3, 1, 1)\t\n0\t100\t200\t300\t\n");
    EXPECT_TRUE(exists("statistics/biography/P2(PHAGE).txt"));
    EXPECT_TRUE(exists("statistics/biography/P3.txt"));
    // Populations without genes show no substrate bits, only their masks.
    EXPECT_EQ(readFile("popCodes.txt"), "Polymorph populations codes\n"
                                        "P1:\t| | | | immune: 0 | phages: 0 | chemotaxis: 0 |\n"
                                        "P2:\t| | | | immune: 0 | phages: 1 | chemotaxis: 0 |\n"
                                        "P3:\t| 1 | | | immune: 0 | phages: 0 | chemotaxis: 0 |\n");
}

TEST_F(ModelRun, HomogeneousPopulationAndCellVolume) {
    Result result = runScript(std::string("declare\nDIMENSION = 2D: 2x2\n") + kOneSubstrate +
                              "VOLUME = 8\nPOPULATION = 1\nSIZE = 1000\nPOP_NAME = wild\nend pop\nend declare\n");
    EXPECT_EQ(result.status, 0);
    // The declared size is for the whole lattice: 1000 over 2x2 cells gives 250 in each, and the
    // volume of 8 does not scale it.
    for (const char* cell : {"1.1.1", "1.2.1", "2.1.1", "2.2.1"})
        EXPECT_EQ(readFile(std::string("statistics/") + cell + "_popSize.txt"), "250\t\n") << cell;
    // POP_NAME replaces the default P1 both in the file name and in the header.
    EXPECT_EQ(readFile("statistics/biography/wild.txt"),
              "wild\t(1, 1, 1)\t(1, 2, 1)\t(2, 1, 1)\t(2, 2, 1)\t\n0\t250\t250\t250\t250\t\n");
}

TEST_F(ModelRun, DeclarationMessagesLandInTheLog) {
    Result result = runScript(std::string("declare\nDIMENSION = 3D\nFLOW = (0.1)\nPOPULATION = 1\nend pop\n") +
                              kOneSubstrate + "VOLUME = 1\nPOPULATION = 2\nSIZE = 3\nend pop\n"
                              "PHAGE = 3\nend phage\nMOTILITY = 5\nend declare\n");
    // Refused declarations are only logged; the run goes on and still ends with status 0.
    EXPECT_EQ(result.status, 0);
    // The banner with its newline is 25 characters long. It says 3D although the instruction lacks
    // its sizes and is reported as bad.
    EXPECT_EQ(result.out.substr(0, 25), "3D version is loading...\n");
    EXPECT_EQ(runLog(), "Bad dimension instruction!\n"
                                   "Bad flow instruction!\n"
                                   "Can't initialize population while Substrates Set is undefined.\n"
                                   "Wrong number of a population at line: 10\n"
                                   "Wrong number of a population (phage) at line: 13\n");
}

TEST_F(ModelRun, SwapsComeEveryPeriodAndAtTheStartOfEveryCommand) {
    Result result = runScript(std::string("declare\nDIMENSION = 2D: 10x10\n") + kOneSubstrate +
                              "VOLUME = 1\nend declare\nITERATE = 250\nITERATE = 0\nITERATE = 3\nS_ITERATE = 0\n");
    // The commands begin at iterations 0, 250, 250 and 253, yet iteration 250 is listed once, so a
    // command that starts where the last swap left off must not print a second line.
    EXPECT_EQ(result.status, 0);
    // The elapsed time on the last line depends on the machine.
    EXPECT_EQ(result.out.substr(0, result.out.rfind("Time elapsed: ")), "2D version is loading...\n"
                                                                          "Iter #0 swapping history to disk\n"
                                                                          "Iter #100 swapping history to disk\n"
                                                                          "Iter #200 swapping history to disk\n"
                                                                          "Iter #250 swapping history to disk\n"
                                                                          "Iter #253 swapping history to disk\n");
    // One line per recorded step: the initial state and 253 iterations.
    EXPECT_EQ(countLines(readFile("dump.substr.txt")), 254);
    // The last cell of the lattice must have as many rows as the lattice table.
    EXPECT_EQ(countLines(readFile("statistics/10.10.1_dump.substr.txt")), 254);
}

TEST_F(ModelRun, InitialisationMistakesStopTheRun) {
    // An empty message marks a script that must succeed with status 0 and nothing on standard
    // error; the other cases expect status 2. The first asks for 100000^3 = 10^15 cells, far above
    // the limit of 10^8.
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"declare\nDIMENSION = 3D: 100000x100000x100000\nend declare\n",
         "Run stopped at script line 1 \"DIMENSION = 3D: 100000x100000x100000\": the lattice 100000x100000x100000 asks for "
         "1000000000000000 cells; at most 100000000 fit in memory\n"},
        {"declare\nDIMENSION = 2D: 0x5\nend declare\n",
         "Run stopped at script line 1 \"DIMENSION = 2D: 0x5\": the lattice 0x5x1 has no cells (every size must be at "
         "least 1)\n"},
        {std::string("declare\n") + kOneSubstrate + "VOLUME = 1\nend declare\nS_ITERATE = 2\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Result result = runScript(c.script);
        EXPECT_EQ(result.status, c.message.empty() ? 0 : 2);
        EXPECT_EQ(result.err, c.message);
    }
    Result probability = runScript(std::string("declare\n") + kOneSubstrate +
                                   "VOLUME = 1\nMUT_PROBABILITY = 2\nend declare\nS_ITERATE = 2\n");
    EXPECT_EQ(probability.status, 2);
    // Only the quoted instruction and the reason are checked, so the start of the message may
    // change without failing this test.
    EXPECT_NE(probability.err.find("\"MUT_PROBABILITY = 2\": MUT_PROBABILITY is 2; a probability lies from 0 to 1"),
              std::string::npos);
}

TEST_F(ModelRun, RandomSeedRepeatsAStochasticRunByteForByte) {
    const std::string script = std::string("declare\nDIMENSION = 1D: 4\n") + kOneSubstrate +
                               "VOLUME = 4\nDIFFUSION_RATE = 0.1\nMUT_PROBABILITY = 0.5\nHGT_PROBABILITY = 0.5\n"
                               "GENE_LOSS_PROBABILITY = 0.5\nHGT_NS_PROB = 1\nGL_NS_PROB = 1\nRANDOM_SEED = 7\n"
                               "POPULATION = 1\nSIZE = 1e8\nINCREASER = LIEBIG\n"
                               "GENE_N = 1; allele_values: 0.5, 1; allele_concentrations: 0.5, 0.5\nend pop\n"
                               "end declare\nS_ITERATE = 30\n";
    // Reads the files at the moment of the call, so it has to be called after one run and before
    // the next overwrites them.
    auto outputs = [this]() {
        return readFile("popSize.txt") + readFile("events.txt") + readFile("popCodes.txt") + runLog();
    };
    ASSERT_EQ(runScript(script).status, 0);
    const std::string first = outputs();
    // Without any random event two runs would match whatever the seed, and the comparison below
    // would prove nothing.
    EXPECT_NE(runLog().find("Iter "), std::string::npos) << "the run should draw some events";
    ASSERT_EQ(runScript(script).status, 0);
    EXPECT_EQ(outputs(), first);
    std::string reseeded = script;
    // The 15 is the length of "RANDOM_SEED = 7"; it must follow the text if the seed gets more
    // digits.
    reseeded.replace(reseeded.find("RANDOM_SEED = 7"), 15, "RANDOM_SEED = 8");
    ASSERT_EQ(runScript(reseeded).status, 0);
    // A different seed has to change the outputs, which shows that the seed really drives the
    // draws.
    EXPECT_NE(outputs(), first);
}

} // namespace
