// Scripts that are wrong in every way a scientist's script can be: each gets a
// clear message, and none crashes, hangs or leaves the run's files broken.
// The scripts found by the script fuzzer are kept here as regression cases.
#include "run_fixture.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

class HardeningRun : public RunFixture {
protected:
    // Two substrates and one growing population on a line of two cells.
    static std::string model(const std::string& commands, const std::string& declarations = "") {
        return "declare\nRANDOM_SEED = 5\nDIMENSION = 1D: 2\nVOLUME = 1\nNONSPECIFIC = 1\nSPECIFIC = 1\n"
               "SUBSTRATES_NS = 1\nSUBSTRATES_SS = 1\n" +
               declarations +
               "P = 1\nSIZE = 5000\nINCREASER = LIEBIG\n"
               "GENE_N = 1; allele_values: 0.2, 0.4; allele_concentrations: 0.5, 0.5\nend pop\n"
               "end declare\n" +
               commands;
    }

    // Lines of a statistics table: one per recorded step.
    std::size_t linesOf(const std::string& file) const {
        const std::string text = readFile(file);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(HardeningRun, LatticeSizesWithoutCellsOrBeyondMemoryStopBeforeBuilding) {
    struct Case { const char* dimension; const char* reason; };
    const Case cases[] = {
        {"3D: 100000x100000x100000",
         "the lattice 100000x100000x100000 asks for 1000000000000000 cells; at most 100000000 fit in memory"},
        {"3D: 0x5x5", "the lattice 0x5x5 has no cells (every size must be at least 1)"},
        {"2D: 4x-3", "the lattice 4x-3x1 has no cells (every size must be at least 1)"},
        {"1D: 0", "the lattice 0x1x1 has no cells (every size must be at least 1)"},
        {"3D: 99999999999x1x1", "\"99999999999\" is not a whole number within the 32-bit range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dimension);
        const std::string line = std::string("DIMENSION = ") + c.dimension;
        writeFile("model.txt", "declare\n" + line + "\nend declare\nITERATE = 5\n");
        Result result = runBounded({"model.txt"}, 30);
        EXPECT_EQ(result.status, 2);
        // Also a size refused when the lattice is built names its DIMENSION line.
        EXPECT_EQ(result.err, stopped(1, line, c.reason));
        EXPECT_FALSE(exists("popSize.txt")); // nothing was built, so nothing is written
    }
}

TEST_F(HardeningRun, MoreAlleleCombinationsThanTheGrowthStepCanGoThroughStopTheRun) {
    // Seven genes of forty alleles: 40^7 combinations per growth step.
    std::string values, frequencies, genes;
    for (int a = 1; a <= 40; ++a) {
        if (a > 1) values += ',';
        values += std::to_string(a);
        frequencies += a > 1 ? ",0.025" : "0.025";
    }
    for (int g = 1; g <= 7; ++g)
        genes += "GENE_N = " + std::to_string(g) + "; allele_values: " + values + "; allele_concentrations: " +
                 frequencies + "\n";
    const std::string script = "declare\nDIMENSION = 1D: 1\nVOLUME = 1\nNONSPECIFIC = 7\nSPECIFIC = 0\n"
                               "SUBSTRATES_NS = 1,1,1,1,1,1,1\nSUBSTRATES_SS = \nP = 1\nSIZE = 5000\n" +
                               genes + "end pop\nend declare\nITERATE = 1\n";
    struct Case { const char* modelType; const char* limit; };
    for (const Case& c : {Case{"2", "100000000"}, Case{"1", "10000000"}}) {
        SCOPED_TRACE(c.modelType);
        writeFile("model.txt", script);
        Result result = runBounded({"model.txt", c.modelType});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, stopped(16, "end pop", std::string("population P1 has 163840000000 allele "
                                                                 "combinations; the growth step can go through at "
                                                                 "most ") + c.limit));
    }

    // The monomorph model holds every genotype in every cell: 1000 genotypes
    // are fine in one cell and too many in 100000.
    std::string thousand;
    for (int a = 1; a <= 1000; ++a) {
        if (a > 1) thousand += ',';
        thousand += std::to_string(a);
    }
    const std::string wide = "declare\nDIMENSION = 3D: 100x100x10\nVOLUME = 1\nNONSPECIFIC = 1\nSPECIFIC = 0\n"
                             "SUBSTRATES_NS = 1\nSUBSTRATES_SS = \nP = 1\nGENE_N = 1; allele_values: " +
                             thousand + "; allele_concentrations: " + thousand + "\nend pop\nend declare\n";
    writeFile("model.txt", wide);
    Result result = runBounded({"model.txt", "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, stopped(10, "end declare",
                                  "the populations have 1000 genotypes in each of 100000 cells; at most 20000000 "
                                  "genotypes fit in memory"));
}

TEST_F(HardeningRun, NumbersOutOfRangeInEveryCommandAreReportedAndTheRunGoesOn) {
    struct Case { const char* command; const char* message; };
    const Case cases[] = {
        {"MUTATION = LOCATION:1; POP:0; GENE_TYPE:N; SUB_NUM:1; TO:0.5; COUNT:0.5", "No population with such number: 0\n"},
        {"MUTATION = LOCATION:1; POP:9; GENE_TYPE:N; SUB_NUM:1; TO:0.5; COUNT:0.5", "No population with such number: 9\n"},
        {"MUTATION = LOCATION:1; POP:1; GENE_TYPE:N; SUB_NUM:0; TO:0.5; COUNT:0.5", "No such gene: type = 0, num = 0\n"},
        {"MUTATION = LOCATION:1; POP:1; GENE_TYPE:S; SUB_NUM:99; TO:0.5; COUNT:0.5", "No such gene: type = 1, num = 99\n"},
        {"HGT = LOCATION:1; ACCEPTOR:0; DONOR:1; GENE_TYPE:N; SUB_NUM:1; P_SIZE:10",
         "Warning! HGT: no population 0 in cell (1,1,1) (nothing done)\n"},
        {"HGT = LOCATION:1; ACCEPTOR:1; DONOR:7; GENE_TYPE:N; SUB_NUM:1; P_SIZE:10",
         "Warning! HGT: no population 7 in cell (1,1,1) (nothing done)\n"},
        {"HGT = LOCATION:1; ACCEPTOR:1; DONOR:1; GENE_TYPE:N; SUB_NUM:50; P_SIZE:10",
         "Warning! HGT: the donor has no gene: type = 0, num = 50 (not transferred)\n"},
        {"GENE_LOSS = LOCATION:1; POP:0; GENE_TYPE:N; SUB_NUM:1; COUNT:0.5", "No population with such number: 0\n"},
        {"GENE_LOSS = LOCATION:1; POP:5; GENE_TYPE:N; SUB_NUM:1; COUNT:0.5", "No population with such number: 5\n"},
        {"GENE_LOSS = LOCATION:1; POP:1; GENE_TYPE:N; SUB_NUM:77; COUNT:0.5",
         "Can't delete gene: type = 0, num = 77 (not in genome)\n"},
        {"SUB_CYCLE = LOCATION:1; N:0; CONCENTRATION:1; DURATION:1",
         "Error in SUB_CYCLE instruction: there is no such a substrate: N0\n"},
        {"SUB_CYCLE = LOCATION:1; S:5; CONCENTRATION:1; DURATION:1",
         "Error in SUB_CYCLE instruction: there is no such a substrate: S5\n"},
        {"SUB_WAVE = START_LOCATION:1; N:3; CONCENTRATION:1; DURATION:1",
         "Error in SUB_WAVE instruction: there is no such a substrate: N3\n"},
        {"BUFFER_ON = LOCATION:1;N:0:1", "Environment::setBuffer : non correct number of substrate: N-1\n"},
        {"BUFFER_ON = LOCATION:1;S:7:1", "Environment::setBuffer : non correct number of substrate: S6\n"},
        {"BUFFER_OFF = LOCATION:1;N:-4", "Environment::deleteBuffer : non correct number of substrate: N-5\n"},
        // The smallest 32-bit number has no number before it (a fuzzer finding).
        {"BUFFER_ON = LOCATION:1;N:-2147483648:1",
         "Environment::setBuffer : non correct number of substrate: N-2147483648\n"},
        {"BUFFER_OFF = LOCATION:1;S:-2147483648",
         "Environment::deleteBuffer : non correct number of substrate: S-2147483648\n"},
        {"ADD_PHAGE = LOCATION:1; P_SIZE:100; TYPE:0",
         "Warning! Phage type 0 in the ADD_PHAGE instruction: types run from 1 to 31 (nothing added)\n"},
        {"SET_NSSC = 0:1", "Warning! No such nonspecific substrate: 0\n"},
        {"SET_NSSC = 2:1", "Warning! No such nonspecific substrate: 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        writeFile("model.txt", model(std::string(c.command) + "\nITERATE = 1\n"));
        Result result = runBounded({"model.txt"});
        EXPECT_EQ(result.status, 0);
        // The message comes first; the commands that still ran record their event after it.
        EXPECT_EQ(runLog().rfind(c.message, 0), 0u) << runLog();
        EXPECT_EQ(linesOf("popSize.txt"), 2u); // the initial state and the iteration after the command
    }
}

TEST_F(HardeningRun, ScriptsThatAreNoTextScriptsEndWithAMessage) {
    const std::string noDeclare = "Script error: no DECLARE line in the script\n";
    std::filesystem::create_directories(dir() / "folder.txt");
    Result result = runBounded({"folder.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Script error: folder.txt is a directory, not a script file\n");

    writeFile("empty.txt", "");
    result = runBounded({"empty.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, noDeclare);

    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
    writeFile("binary.txt", binary);
    result = runBounded({"binary.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, noDeclare);

    // Binary lines inside the declaration match no key and are skipped.
    writeFile("mixed.txt", "declare\n" + binary.substr(0, 300) + "\nend declare\n");
    result = runBounded({"mixed.txt"});
    EXPECT_NE(result.status, -1);
    EXPECT_TRUE(result.status == 0 || result.status == 2) << result.status;

    // The last line needs no line end, with either kind of line ends.
    for (const char* end : {"\n", "\r\n"}) {
        std::string script = model("ITERATE = 2");
        std::string text;
        for (char ch : script) text += ch == '\n' ? std::string(end) : std::string(1, ch);
        writeFile("open-ended.txt", text);
        result = runBounded({"open-ended.txt"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(linesOf("popSize.txt"), 3u);
    }
}

// A directory the scientist runs in may hold anything, files named like the
// program's own libraries included: the program never loads them.
TEST_F(HardeningRun, LibrariesInTheWorkingDirectoryAreNeverLoaded) {
    for (const char* name : {"libcrypto.so.3", "libnetcdf.so.19", "libgomp.so.1", "libstdc++.so.6"})
        writeFile(name, "not a library");
    writeFile("model.txt", model("ITERATE = 1\n"));
    const Result result = runBounded({"model.txt"}, 30);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(exists("popSize.txt"));
}

TEST_F(HardeningRun, PluginDirectoryEntriesThatAreNoFilesAreSkipped) {
    std::filesystem::create_directories(dir() / "plugin/trophic/folder.so");
    std::filesystem::create_directories(dir() / "plugin/synthesis");
    ASSERT_EQ(::mkfifo((dir() / "plugin/synthesis/pipe.so").c_str(), 0644), 0);
    writeFile("model.txt", model("ITERATE = 1\n"));
    Result result = runBounded({"model.txt"}, 30); // a pipe opened for reading would wait forever
    EXPECT_EQ(result.status, 0);
    const std::string here = std::filesystem::canonical(dir()).string();
    EXPECT_EQ(result.err, "Can't load library: " + here + "/plugin/trophic/folder.so\nnot a regular file\n"
                          "Can't load library: " + here + "/plugin/synthesis/pipe.so\nnot a regular file\n");
    EXPECT_EQ(linesOf("popSize.txt"), 2u);
}

// Inputs the script fuzzer found to crash the program, reduced to what
// matters. Each must run to an orderly end: its status, its log, its files.
TEST_F(HardeningRun, FuzzerFindingsEndInOrder) {
    struct Case {
        const char* name;
        std::string script;
        const char* modelType;
        int status;
        std::size_t popSizeLines; // recorded steps
    };
    const Case cases[] = {
        // A count of substrates declared again after the substrate set was
        // built: the set keeps its specific substrate, the count says none.
        {"count redeclared after the set", "declare\nVOLUME = 1\nNONSPECIFIC = 1\nSPECIFIC = 1\nSUBSTRATES_NS = 1\n"
         "SUBSTRATES_SS = 1\nSPECIFIC = 0\nend declare\nITERATE = 1\n", "2", 0, 2},
        // Probabilities whose period of draws is no number stop the run at
        // their line; a tiny one gives a period longer than any draw.
        {"negative infinite probability", model("S_ITERATE = 2\n", "MUT_PROBABILITY = -inf\n"), "2", 2, 0},
        {"probability below -1", model("S_ITERATE = 2\n", "HGT_PROBABILITY = -3\n"), "2", 2, 0},
        {"infinite transfer probability", model("S_ITERATE = 2\n", "HGT_PROBABILITY = inf\n"), "2", 2, 0},
        // A substrate cycle whose duration and pause add up beyond 32 bits.
        {"cycle of the longest duration", model("SUB_CYCLE = LOCATION:1; N:1; CONCENTRATION:1; DURATION:2147483647; "
                                                "PERIOD:1\nITERATE = 2\n"), "2", 0, 3},
        {"tiny probabilities", model("S_ITERATE = 2\n", "MUT_PROBABILITY = 1e-30\nHGT_PROBABILITY = 1e-30\n"
                                                         "GENE_LOSS_PROBABILITY = 1e-30\n"), "2", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir() / "popSize.txt");
        writeFile("model.txt", c.script);
        Result result = runBounded({"model.txt", c.modelType});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.out.find("Time elapsed: "), std::string::npos);
        EXPECT_EQ(linesOf("popSize.txt"), c.popSizeLines);
    }
}

} // namespace
