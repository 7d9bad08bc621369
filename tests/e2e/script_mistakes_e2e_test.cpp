// Script mistakes people make that used to change the model without a word:
// each now stops the run at the line that holds it (status 2), and the
// forms that mean what they say are read as written.
#include "run_fixture.h"

#include <algorithm>
#include <chrono>

namespace {

namespace fs = std::filesystem;

class ScriptMistake : public RunFixture {
protected:
    // Two substrates and one population on a line of three cells; `top`
    // goes before the population, `block` into it. Line 9 is the first of `top`.
    static std::string model(const std::string& top, const std::string& block, const std::string& commands) {
        return "declare\nRANDOM_SEED = 5\nDIMENSION = 1D: 3\nVOLUME = 1\nNONSPECIFIC = 1\nSPECIFIC = 1\n"
               "SUBSTRATES_NS = 1\nSUBSTRATES_SS = 1\n" +
               top + "P = 1\nSIZE = 5000\nINCREASER = LIEBIG\n" + block +
               "GENE_N = 1; allele_values: 0.2, 0.4; allele_concentrations: 0.5, 0.5\nend pop\nend declare\n" +
               commands;
    }

    Result runBounded(const std::string& script, int seconds = 60) {
        writeFile("model.txt", script);
        return RunFixture::runBounded({"model.txt"}, seconds);
    }
};

// Values no model can hold stop the run at their own line, before anything
// is written from them.
TEST_F(ScriptMistake, ImpossibleValuesStopTheRunAtTheirLine) {
    struct Case {
        std::string top, block, commands;
        int line;
        std::string text, reason;
    };
    const std::string twoCells = "ITERATE = 2\n";
    const Case cases[] = {
        {"VOLUME = 0\n", "", twoCells, 8, "VOLUME = 0", "VOLUME is 0; it must be a finite number above 0"},
        {"VOLUME = nan\n", "", twoCells, 8, "VOLUME = nan", "VOLUME is nan; it must be a finite number above 0"},
        {"", "SIZE = 1e308\n", twoCells, 11, "SIZE = 1e308",
         "SIZE is 1e+308; a population holds at most 1e+30 organisms"},
        {"", "SIZE = -1e8\n", twoCells, 11, "SIZE = -1e8", "SIZE is -1e+08; it must be a finite number, 0 or more"},
        {"", "(2)=-5\n", twoCells, 11, "(2)=-5",
         "the cell entry's amount is -5; it must be a finite number, 0 or more"},
        {"", "(*)=inf\n", twoCells, 11, "(*)=inf",
         "the cell entry's amount is inf; it must be a finite number, 0 or more"},
        // A gradient that turns the third cell's size negative names its line.
        {"", "DISTRIBUTION = GRAD: -0.75\n", twoCells, 11, "DISTRIBUTION = GRAD: -0.75",
         "the distribution gives cell (3,1,1) the size -2500; it must be a finite number from 0 to 1e+30"},
        {"SUBSTRATES_NS = -1\n", "", twoCells, 8, "SUBSTRATES_NS = -1",
         "a concentration is -1; it must be a finite number, 0 or more"},
        {"ANTIVISCOSITY = -1\n", "", twoCells, 8, "ANTIVISCOSITY = -1",
         "ANTIVISCOSITY is -1; the number of sub-steps cannot be negative"},
        {"HGT_PROBABILITY = inf\n", "", "S_ITERATE = 2\n", 8, "HGT_PROBABILITY = inf",
         "HGT_PROBABILITY is inf; it must be a finite number, 0 or more"},
        {"MUT_PROBABILITY = 1.5\n", "", "S_ITERATE = 2\n", 8, "MUT_PROBABILITY = 1.5",
         "MUT_PROBABILITY is 1.5; a probability lies from 0 to 1"},
        {"", "", "MUTATION = LOCATION:1; POP:1; GENE_TYPE:N; SUB_NUM:1; TO:0.5; COUNT:1e308\n", 14,
         "MUTATION = LOCATION:1; POP:1; GENE_TYPE:N; SUB_NUM:1; TO:0.5; COUNT:1e308",
         "COUNT is inf; it must be a finite number"},
        {"", "", "HGT = LOCATION:1; ACCEPTOR:1; DONOR:1; GENE_TYPE:N; SUB_NUM:1; P_SIZE:nan\n", 14,
         "HGT = LOCATION:1; ACCEPTOR:1; DONOR:1; GENE_TYPE:N; SUB_NUM:1; P_SIZE:nan",
         "P_SIZE is nan; it must be a finite number"},
        {"", "", "SET_NSSC = 1:inf\n", 14, "SET_NSSC = 1:inf",
         "the inflow concentration is inf; it must be a finite number, 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result result = runBounded(model(c.top, c.block, c.commands));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, stopped(c.line, c.text, c.reason));
        const std::string popSize = readFile("popSize.txt");
        EXPECT_EQ(popSize.find_first_of("-ni"), std::string::npos) << popSize; // no negative, nan or inf
    }
}

// Mistakes found only when the model is built name the line that made them.
TEST_F(ScriptMistake, DeclarationsRefusedLaterNameTheirOwnLine) {
    struct Case {
        std::string script;
        std::string expected;
    };
    const std::string substrates = "declare\nDIMENSION = 1D: 2\nVOLUME = 1\nNONSPECIFIC = 2\nSPECIFIC = 0\n"
                                   "SUBSTRATES_NS = 1, 1\nSUBSTRATES_SS =\n";
    const std::string gene = "GENE_N = 1; allele_values: 0.2; allele_concentrations: 1\n";
    const Case cases[] = {
        {"declare\nDIMENSION = 2D: 0x5\nend declare\n",
         stopped(1, "DIMENSION = 2D: 0x5", "the lattice 0x5x1 has no cells (every size must be at least 1)")},
        // The same genes as population 1: refused at its header, and no later
        // population is dropped silently in its place.
        {substrates + "P = 1\n" + gene + "end pop\nP = 2\nPOP_NAME = twin\n" + gene + "end pop\nP = 3\n"
                                                                                     "GENE_N = 2; allele_values: 1; allele_concentrations: 1\nend pop\nend declare\n",
         stopped(10, "P = 2",
                 "population twin cannot join the registry: its genes and strategies equal those of a population "
                 "declared before it")},
        {substrates + "P = 1\n(x)=5\n" + gene + "end pop\nend declare\n",
         stopped(8, "(x)=5", "\"x\" is not a whole number")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Result result = runBounded(c.script);
        EXPECT_EQ(result.status, 2);
        // The registry's own remark on the refused population comes first.
        EXPECT_EQ(result.err.substr(result.err.find("Run stopped")), c.expected);
    }
}

// Names become file names: none may lead out of the run's directory.
TEST_F(ScriptMistake, NamesThatWouldLeaveTheRunsDirectoryAreRefused) {
    struct Case {
        std::string top, block;
        int line;
        std::string text, reason;
    };
    const Case cases[] = {
        {"", "POP_NAME = ../../victim\n", 11, "POP_NAME = ../../victim",
         "POP_NAME \"../../victim\" holds a path separator or a control character; it becomes part of a file name"},
        {"", "POP_NAME = ..\n", 11, "POP_NAME = ..", "POP_NAME \"..\" cannot be a name: it becomes part of a file name"},
        {"", "POP_NAME = a\tb\n", 11, "POP_NAME = a\tb",
         "POP_NAME \"a\tb\" holds a path separator or a control character; it becomes part of a file name"},
        {"SUBSTRATES\nNSUB\nSUB_NAME = /tmp/victim\nEND NSUB\nend substrates\n", "", 10, "SUB_NAME = /tmp/victim",
         "SUB_NAME \"/tmp/victim\" holds a path separator or a control character; it becomes part of a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result result = runBounded(model(c.top, c.block, "ITERATE = 1\n"));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, stopped(c.line, c.text, c.reason));
        EXPECT_FALSE(fs::exists(dir().parent_path().parent_path() / "victim.txt"));
    }
}

// Forms that mean what they say are read as written.
TEST_F(ScriptMistake, ScriptsReadAsWritten) {
    // A name with parentheses is a name, not a cell entry.
    Result result = runBounded(model("", "POP_NAME = E. coli (K-12)\n", "ITERATE = 1\n"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(exists("statistics/biography/E. coli (K-12).txt"));
    EXPECT_EQ(readFile("statistics/1.1.1_popSize.txt").rfind("1666.67\t\n", 0), 0u);

    // The parenthesised gradient applies to its own substrate, in a
    // substrate sub-block as in a population block.
    const std::string substrates =
        "declare\nDIMENSION = 1D: 3\nVOLUME = 1\nSUBSTRATES\nNSUB\nSUB_NAME = graded\nCONCENTRATION = 1\n"
        "DISTRIBUTION = GRAD: (0.5)\nEND NSUB\nNSUB\nSUB_NAME = flat\nCONCENTRATION = 1\nEND NSUB\nend substrates\n"
        "P = 1\nSIZE = 5000\nDISTRIBUTION = GRAD: (0.5)\n"
        "GENE_N = 1; allele_values: 0.2; allele_concentrations: 1\nend pop\nend declare\nITERATE = 1\n";
    result = runBounded(substrates);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string graded = readFile("statistics/biography/graded.txt");
    const std::string flat = readFile("statistics/biography/flat.txt");
    EXPECT_NE(graded.find("\n0\t1\t1.5\t2\t\n"), std::string::npos) << graded;
    EXPECT_NE(flat.find("\n0\t1\t1\t1\t\n"), std::string::npos) << flat;
    EXPECT_NE(readFile("statistics/biography/P1.txt").find("\n0\t5000\t7500\t10000\t\n"), std::string::npos);

    // A byte-order mark and blanks after "declare" and "end declare".
    std::string script = model("", "", "ITERATE = 1\n");
    script.replace(script.find("declare\n"), 8, "\xEF\xBB\xBF" "declare  \n");
    script.replace(script.find("end declare\n"), 12, "end declare\t\n");
    result = runBounded(script);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string popSize = readFile("popSize.txt");
    EXPECT_EQ(std::count(popSize.begin(), popSize.end(), '\n'), 2);
}

TEST_F(ScriptMistake, InputsThatAreNoScriptsAreRefusedQuickly) {
    // A device is refused before it is read (it would never end).
    Result result = run({"/dev/zero"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Script error: /dev/zero is not a regular file\n");

    // A long bad line is shown once per stream, cut short.
    const std::string junk(1 << 20, 'x');
    result = runBounded(model("VOLUME = " + junk + "\n", "", "ITERATE = 1\n"));
    EXPECT_EQ(result.status, 2);
    EXPECT_LT(result.err.size(), 1000u);
    const std::string cut = "... (" + std::to_string(junk.size() + 9 - 200) + " more characters)";
    EXPECT_NE(result.err.find(cut), std::string::npos) << result.err.substr(0, 300);
    EXPECT_LT(readFile("log.txt").size(), 1000u);

    // A gene of a hundred thousand alleles is read at once (then refused
    // for its combinations or run); what counts is that it is quick.
    std::string values, concentrations;
    for (int a = 0; a < 100000; ++a) {
        values += (a ? ", " : "") + std::to_string(100000 - a);
        concentrations += a ? ", 0.00001" : "0.00001";
    }
    const auto start = std::chrono::steady_clock::now();
    result = runBounded(model("", "GENE_P = 1; allele_values: " + values + "; allele_concentrations: " +
                                      concentrations + "\n",
                              ""),
                        30);
    EXPECT_NE(result.status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

} // namespace
