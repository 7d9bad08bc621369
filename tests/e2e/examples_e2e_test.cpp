/*
 * Runs the example scripts of the source tree to their end and checks the statistics and log they
 * leave. A table row gives an example's model type, iteration count, permitted messages and extra
 * files; the parameterised test copies the inputs and plug-ins into the run's directory, runs the
 * script there and compares. The remaining tests hold the table, the README and the help text
 * against the files on disk, so a new example needs both a row and a README entry.
 */
#include "run_fixture.h"

#include <fnmatch.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// One example of the gallery: how it is run, how many iterations its
// commands make, and the only messages its log may hold (whole lines).
struct Example {
    // Stem of the script and of its ".inputs" directory, and also the test name, for which
    // GoogleTest accepts only letters, digits and underscores.
    const char* name;
    const char* modelType; // "" for the default
    int iterations;
    // Patterns permit lines but do not demand them: one that matches nothing still passes. An
    // empty list means the log must be empty, and the pattern "" permits a blank line.
    std::vector<const char*> logLines; // shell patterns (fnmatch)
    std::vector<const char*> files;    // besides the statistics every run writes
};

// Test names and failure messages show the example's name.
void PrintTo(const Example& example, std::ostream* out) { *out << example.name; }

// The table is built at the first call, so it is ready for the test registration whatever the
// order of static initialisation.
const std::vector<Example>& gallery() {
    static const std::vector<Example> examples = {
        {"01_chemostat", "", 800,
         {"Iter 401:\tNON SPECIFIC SUBSTRATE concentration became 0.04 (was 0.02)"}, {}},
        {"02_gradient_colonisation", "", 600, {}, {"statistics/40.1.1_popSize.txt"}},
        {"03_chemotaxis_2d", "", 150, {}, {"statistics/11.11.1_dump.substr.txt", "statistics/biography/swimmer.txt"}},
        {"04_cross_feeding", "", 600, {}, {"statistics/biography/acetate.txt"}},
        {"05_phage_epidemic", "", 500, {"Iter 151:\tCell: (1,1,1); Virus 1 of size 1e+09 added", ""},
         {"statistics/biography/Phage3.txt"}},
        {"06_stochastic_evolution", "", 300,
         {"Iter *:\tMutation: gene * (type ?) from * to * position were transfered *%",
          "Iter *:\tCell: (?,?,1); S[GH]*: *",
          "Deleting gene: type = ?, num = *", "Already has such gene: type = ?, num = *"},
         {}},
        {"07_cycles_and_waves", "", 400,
         {"Iter 1:\tPeriodic Substrate Pattern added: location: (4, 0, 0), substrate N1: *",
          "Iter 1:\tSubstrate wave initiated at: location: (0, 0, 0), substrate N2: *type=REFLECTED", ""},
         {}},
        {"08_monomorph_mutations", "1", 300, {},
         {"statistics/global_monomorph_concentration/monomorphConcentrationPop1_glucose.txt",
          "statistics/monomorph_population/1.1.1.monomorphPop1_on_000300_generation.txt"}},
        {"09_in_out_breeding", "", 400, {},
         {"landscape/fitnessView_0_on_1_generation.txt", "landscape/fitnessView_0_on_200_generation.txt",
          "landscape/peak_detected_0.txt"}},
        {"10_plugin_strategy", "", 400, {}, {"plugin/trophic/monod_increaser.so"}},
    };
    return examples;
}

fs::path examplesDir() { return fs::path(MICROCOSM_SOURCE_DIR) / "examples"; }

// Counts line ends, so a last line cut off before its "\n" is not counted and shows up as a
// missing step.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class ExampleRun : public RunFixture, public ::testing::WithParamInterface<Example> {
protected:
    // Copies the example's input files and installs the plug-ins its
    // plugins.txt names, as ./scripts/run does.
    void prepare(const std::string& name) {
        fs::path inputs = examplesDir() / (name + ".inputs");
        // Examples without an inputs directory need no preparation.
        if (!fs::exists(inputs)) return;
        for (const auto& entry : fs::directory_iterator(inputs)) {
            // This list steers the plug-in copying below and is not an input of the run.
            if (entry.path().filename() == "plugins.txt") continue;
            fs::copy(entry.path(), dir() / entry.path().filename(), fs::copy_options::recursive);
        }
        // If there is no plugins.txt the stream fails to open, the loop ends at once and no
        // plug-in is installed.
        std::ifstream list(inputs / "plugins.txt");
        std::string kind, target;
        // The list holds pairs of words: "trophic monod_increaser" installs
        // plugin/trophic/monod_increaser.so. A word starting with "#" discards the rest of its
        // line, with kind serving as scratch space.
        while (list >> kind) {
            if (kind[0] == '#') {
                std::getline(list, kind);
                continue;
            }
            list >> target;
            fs::create_directories(dir() / "plugin" / kind);
            // Throws, and so fails the test, if the plug-in was not built or if the same pair is
            // listed twice.
            fs::copy_file(fs::path(MICROCOSM_PLUGIN_DIR) / (target + ".so"), dir() / "plugin" / kind / (target + ".so"));
        }
    }
};

TEST_P(ExampleRun, FinishesWithItsStatisticsAndOnlyIntendedMessages) {
    const Example& example = GetParam();
    prepare(example.name);
    // The script is passed by its path in the source tree, while its inputs and results stay in
    // the run's own directory.
    std::vector<std::string> args{(examplesDir() / (std::string(example.name) + ".txt")).string()};
    // The model type is positional and follows the script; an empty string passed here would still
    // count as an argument.
    if (*example.modelType) args.push_back(example.modelType);
    Result result = run(args);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // One line per recorded step, the initial state included.
    EXPECT_EQ(lineCount(readFile("popSize.txt")), static_cast<std::size_t>(example.iterations + 1));
    // 800 iterations must give 801 lines; fewer mean that the run ended early or a step was not
    // written out.
    EXPECT_EQ(lineCount(readFile("dump.substr.txt")), static_cast<std::size_t>(example.iterations + 1));
    for (const char* file : {"events.txt", "popCodes.txt", "statistics/1.1.1_popSize.txt",
                             "statistics/1.1.1_dump.substr.txt"})
        EXPECT_TRUE(exists(file)) << file;
    for (const char* file : example.files) EXPECT_TRUE(exists(file)) << file;
    // A concentration that is no longer a number prints as "nan" and would leave the line counts
    // unchanged.
    EXPECT_EQ(readFile("dump.substr.txt").find("nan"), std::string::npos);

    std::istringstream log(runLog());
    std::string line;
    while (std::getline(log, line)) {
        bool intended = false;
        // fnmatch returns 0 on a match and must cover the whole line. With no flags set "*" also
        // runs across slashes, while "?" takes exactly one character, so "type ?" rejects a
        // two-digit type.
        for (const char* pattern : example.logLines) intended = intended || ::fnmatch(pattern, line.c_str(), 0) == 0;
        EXPECT_TRUE(intended) << "unexpected message in log.txt: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Gallery, ExampleRun, ::testing::ValuesIn(gallery()),
                         [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// Looks from the directory to the table. The other direction needs no check here, since a row
// without a script makes its own run fail.
TEST(ExampleGallery, EveryExampleIsRunByTheTestsAndListedInTheReadme) {
    std::ifstream readmeFile(examplesDir() / "README.md");
    std::stringstream readme;
    readme << readmeFile.rdbuf();
    for (const auto& entry : fs::directory_iterator(examplesDir())) {
        // The ".inputs" directories and README.md drop out by their extension; test3D.txt is
        // exempt by name.
        if (entry.path().extension() != ".txt" || entry.path().filename() == "test3D.txt") continue;
        const std::string name = entry.path().stem().string();
        bool tested = false;
        for (const Example& example : gallery()) tested = tested || name == example.name;
        EXPECT_TRUE(tested) << name << " is not in the table of this test";
        EXPECT_NE(readme.str().find("examples/" + name + ".txt"), std::string::npos) << name << " is not in README.md";
    }
}

} // namespace

namespace {

using HelpRun = RunFixture;

TEST_F(HelpRun, ListsTheDocumentationAndTheExamplesThatExist) {
    Result result = run({"--help"});
    // Ends the test here on failure, as the checks below need the help text.
    ASSERT_EQ(result.status, 0);
    // Every word that names a Markdown file of the source tree.
    std::vector<std::string> listed;
    std::istringstream words(result.out);
    std::string word;
    // Words are split at white space only, so a path followed directly by a comma or full stop
    // does not end in ".md" and is not collected.
    while (words >> word)
        if ((word.rfind("docs/", 0) == 0 || word.rfind("examples/", 0) == 0) && word.size() > 3 &&
            word.compare(word.size() - 3, 3, ".md") == 0)
            listed.push_back(word);
    // Without these fixed names, a help text that listed no documents would leave the loop below
    // with nothing to check, and the test would pass.
    for (const char* expected : {"docs/first-model.md", "docs/script-language.md", "docs/output-files.md",
                                 "docs/plugins.md", "examples/README.md"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
    for (const std::string& file : listed)
        EXPECT_TRUE(fs::exists(fs::path(MICROCOSM_SOURCE_DIR) / file)) << file << " is listed but missing";
}

} // namespace
