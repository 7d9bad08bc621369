/*
 * Exercises the loading of shared libraries as trophic and synthesis strategies, using real built
 * libraries copied into a temporary plugin tree. A test installs files first, then fills the
 * registries from that tree, and finally looks strategies up by name or id and runs them. Progress
 * lines and errors go to separate string streams that are compared as exact text. The fixture's
 * registries and streams are shared by the steps of one test, so the order of the fill calls
 * determines the order of the output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/model_parameters.h"
#include "microcosm/population_interface.h"
#include "strategies/increasers.h"
#include "strategies/plugin_parameters.h"
#include "strategies/synthesis_registry.h"
#include "strategies/synthesis_strategy_simple.h"
#include "strategies/trophic_registry.h"

namespace fs = std::filesystem;

namespace {

// A working directory with plugin/trophic and plugin/synthesis, into which a
// test copies built libraries (under any file name), and fresh registries
// filled from it.
class PluginDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test processes that run at the same time out of
        // each other's directories.
        root_ = fs::temp_directory_path() /
                ("microcosm-plugins-" + std::to_string(::getpid()) + "-" + info->name());
        // An earlier run that ended before TearDown may have left a directory of this name behind.
        // Its files would be loaded too and upset the expected counts and output.
        fs::remove_all(root_);
        // Just the root is made here. The plugin directories appear when a file is first
        // installed, which lets a test also cover the case where they do not exist.
        fs::create_directories(root_);
    }

    void TearDown() override { fs::remove_all(root_); }

    // Copies the built library `library` into plugin/<kind> as `as`.
    fs::path install(const std::string& kind, const std::string& library, const std::string& as) {
        fs::path target = root_ / "plugin" / kind / as;
        fs::create_directories(target.parent_path());
        // copy_file throws when the target exists, so a test can install under a given name once
        // unless it removes the file first.
        fs::copy_file(fs::path(MICROCOSM_PLUGIN_DIR) / library, target);
        return target;
    }

    fs::path writeFile(const std::string& kind, const std::string& name, const std::string& text) {
        fs::path target = root_ / "plugin" / kind / name;
        fs::create_directories(target.parent_path());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a loader can open it.
        std::ofstream(target) << text;
        return target;
    }

    void fillTrophic() { fillTrophicRegistry(trophic_, root_ / "plugin", out_, err_); }
    void fillSynthesis() { fillSynthesisRegistry(synthesis_, root_ / "plugin", out_, err_); }

    // Builds the expected line from the path as it stands, so it fits only paths without quotes or
    // ampersands; those are escaped in the real output.
    static std::string processing(const fs::path& path) {
        return "Processing file:\t\"" + path.string() + "\"\n";
    }

    fs::path root_;
    TrophicRegistry trophic_;
    SynthesisRegistry synthesis_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// A missing directory is no error: both registries count as filled and hold just the built-ins, 15
// increasers and one synthesis strategy. The other tests build on these two counts.
TEST_F(PluginDirectory, WithoutPluginDirectoriesOnlyBuiltinsAreRegisteredSilently) {
    fillTrophic();
    fillSynthesis();
    EXPECT_EQ(trophic_.size(), 15u);
    EXPECT_EQ(synthesis_.size(), 1u);
    EXPECT_TRUE(trophic_.filled());
    EXPECT_TRUE(synthesis_.filled());
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(PluginDirectory, PluginsJoinTheRegistriesAndShiftTheIdsAfterThem) {
    // The files are installed in the reverse of their name order, so the output check below can
    // tell sorting by name from order of creation.
    fs::path monod = install("trophic", "monod_increaser.so", "monod_increaser.so");
    fs::path aaaTrophic = install("trophic", "probe_aaa.so", "aaa.so");
    fs::path basal = install("synthesis", "basal_synthesis.so", "basal_synthesis.so");
    // The same built library also went into the trophic directory, so it has to offer factories
    // for both kinds.
    fs::path aaaSynthesis = install("synthesis", "probe_aaa.so", "aaa.so");
    fillTrophic();
    fillSynthesis();

    // Libraries are taken in file-name order.
    EXPECT_EQ(out_.str(), processing(aaaTrophic) + processing(monod) + processing(aaaSynthesis) + processing(basal));
    EXPECT_EQ(err_.str(), "");

    // Lookup messages go to a stream of their own, leaving err_ with the messages of the filling
    // alone.
    std::ostringstream err;
    struct Case {
        const char* name;
        int id;
    } trophicIds[] = {{"AAA", 0}, {"HILL_1_3", 1}, {"IN_OUT", 6}, {"LIEBIG_PENALTY", 9}, {"MONOD", 10}, {"PALOX", 11}, {"SYMBIOTIC", 16}};
    // Ids are positions in the sorted list of names, 0 to 16 for 15 built-ins and two plug-ins.
    // AAA moves each built-in up by one, and MONOD moves those sorted after it by one more, so
    // PALOX goes from 9 to 11. An id is therefore valid only for one set of installed plug-ins.
    for (const Case& c : trophicIds) EXPECT_EQ(increaserIndex(trophic_, c.name, err), c.id) << c.name;
    EXPECT_EQ(synthesisStrategyIndex(synthesis_, "AAA", err), 0);
    EXPECT_EQ(synthesisStrategyIndex(synthesis_, "BASAL", err), 1);
    EXPECT_EQ(synthesisStrategyIndex(synthesis_, "SIMPLE", err), 2);
    EXPECT_EQ(err.str(), "");

    // The probe increaser triples the amount; a built-in still works next to it.
    const std::vector<float> alleles;
    const std::vector<int> substrates;
    const std::vector<double> uptake{0};
    auto aaa = createIncreaser(trophic_, "AAA", err);
    ASSERT_TRUE(aaa);
    EXPECT_EQ(aaa->increase(20, 0, 0, 0, alleles, substrates, uptake, uptake, 0, 0, 20), 60.0);
    auto symbiotic = createIncreaser(trophic_, "SYMBIOTIC", err);
    // A fatal check, because typeid below dereferences the pointer to get at the object's dynamic
    // type.
    ASSERT_TRUE(symbiotic);
    EXPECT_EQ(typeid(*symbiotic), typeid(SymbioticIncreaser));

    // Synthesis plug-ins by name and by their shifted id.
    auto byId = createSynthesisStrategy(synthesis_, 2, err);
    EXPECT_EQ(typeid(*byId), typeid(SynthesisStrategySimple));
    // Id 1 is BASAL here, so an object of the built-in simple type would mean that the id was
    // resolved wrongly or that the default was used.
    EXPECT_NE(typeid(*createSynthesisStrategy(synthesis_, 1, err)), typeid(SynthesisStrategySimple));
    EXPECT_EQ(err.str(), "");
}

TEST_F(PluginDirectory, BrokenLibrariesAreReportedAndSkipped) {
    struct Case {
        const char* kind;
        const char* library;  // built library to copy, or null for a text file
        std::string expectedError;  // after "<path>" has been substituted
    } cases[] = {
        {"trophic", nullptr, "Can't load library: <path>\n"},
        {"trophic", "probe_no_factory.so",
         "Dynamic library (<path>)\ndoesn't contain trophic strategy factory method (IncreaserFactory)\n"},
        {"synthesis", "probe_no_factory.so",
         "Dynamic library (<path>)\ndoesn't contain synthesis strategy factory method (SynthesisStrategyFactory)\n"},
        {"trophic", "probe_no_name.so", "Dynamic library (<path>)\ndoesn't contain PluginName method (PluginName)\n"},
        {"synthesis", "probe_no_name.so", "Dynamic library (<path>)\ndoesn't contain PluginName method (PluginName)\n"},
        // A plug-in cannot replace a built-in strategy.
        {"trophic", "probe_symbiotic.so", "The plugin is already added to the list of increasers:\tSYMBIOTIC\n"},
        {"synthesis", "probe_simple.so",
         "The plugin is already added to the list of synthesis strategies:\tSIMPLE\n"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + (c.library ? c.library : "junk"));
        // A fresh file name per row: a path loaded once stays loaded, and the
        // dynamic loader would hand back the earlier library for it.
        const std::string file = "broken" + std::to_string(++row) + ".so";
        // Removes the file of the previous row, so that the output of this row holds exactly one
        // processing line.
        fs::remove_all(root_ / "plugin");
        // The registries must be new for each row, since a registry that has been filled once
        // ignores later fills.
        TrophicRegistry trophic;
        SynthesisRegistry synthesis;
        std::ostringstream out, err;
        fs::path path = c.library ? install(c.kind, c.library, file) : writeFile(c.kind, file, "junk");
        // Both kinds are filled although just one has a file; the missing directory of the other
        // adds no output.
        fillTrophicRegistry(trophic, root_ / "plugin", out, err);
        fillSynthesisRegistry(synthesis, root_ / "plugin", out, err);

        // The file is announced before the outcome is known, so the line appears for libraries
        // that fail to load as well.
        EXPECT_EQ(out.str(), processing(path));
        std::string expected = c.expectedError;
        // Replaces the six characters of the placeholder until none is left. The loop ends because
        // the inserted path does not contain the placeholder itself; messages without one pass
        // through unchanged.
        for (std::size_t at; (at = expected.find("<path>")) != std::string::npos;) {
            expected.replace(at, 6, path.string());
        }
        if (c.library) {
            EXPECT_EQ(err.str(), expected);
        } else {
            // The loader's own reason follows on a line of its own.
            EXPECT_EQ(err.str().substr(0, expected.size()), expected);
            // The text must be longer than the fixed message plus a newline, which rules out an
            // empty reason. The reason's wording belongs to the system's loader and is not
            // compared.
            EXPECT_GT(err.str().size(), expected.size() + 1);
            EXPECT_EQ(err.str().back(), '\n');
        }
        // A rejected library must leave the registries as they were, and the built-in of the same
        // name must still be the one created.
        EXPECT_EQ(trophic.size(), 15u);
        EXPECT_EQ(synthesis.size(), 1u);
        std::ostringstream lookup;
        auto symbiotic = createIncreaser(trophic, "SYMBIOTIC", lookup);
        EXPECT_EQ(typeid(*symbiotic), typeid(SymbioticIncreaser));
        auto simple = createSynthesisStrategy(synthesis, "SIMPLE", lookup);
        EXPECT_EQ(typeid(*simple), typeid(SynthesisStrategySimple));
    }
}

TEST_F(PluginDirectory, OfTwoLibrariesWithOneNameTheFirstByFileNameStays) {
    // Two copies under different paths are two files to the loader, but both report the name
    // MONOD. The second is refused with a message and the count rises by one, from 15 to 16.
    install("trophic", "monod_increaser.so", "a.so");
    install("trophic", "monod_increaser.so", "b.so");
    fillTrophic();
    EXPECT_EQ(err_.str(), "The plugin is already added to the list of increasers:\tMONOD\n");
    EXPECT_EQ(trophic_.size(), 16u);
}

TEST_F(PluginDirectory, OnlyFilesEndingExactlyInDotSoAreLibraries) {
    for (const char* name : {"X.SO", "X.DLL", "X.dll", "x.so.1", "x_so", "libx.so.txt"}) {
        // Each of these is a copy of a library that loads under a proper name, so nothing but the
        // file name can cause it to be passed over.
        install("trophic", "probe_aaa.so", name);
    }
    fillTrophic();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(trophic_.size(), 15u);

    // Only the ending is case-sensitive: a capital letter in the stem does no harm.
    fs::path lower = install("synthesis", "probe_aaa.so", "X.so");
    fillSynthesis();
    EXPECT_EQ(out_.str(), processing(lower));
    EXPECT_EQ(synthesis_.size(), 2u);
}

TEST_F(PluginDirectory, QuotesAndAmpersandsInPathsAreEscapedWithAnAmpersand) {
    install("trophic", "probe_aaa.so", "say \"hi\" & go.so");
    fillTrophic();
    // Spelled out by hand because processing() does not escape. Each quote and each ampersand
    // inside the path gets an ampersand in front, while the outer quotes stay plain.
    EXPECT_EQ(out_.str(),
              "Processing file:\t\"" + (root_ / "plugin" / "trophic").string() + "/say &\"hi&\" && go.so\"\n");
}

TEST_F(PluginDirectory, FillingTwiceLoadsNothingMore) {
    install("trophic", "monod_increaser.so", "monod.so");
    fillTrophic();
    std::string firstOutput = out_.str();
    // A second pass over the directory would print the processing line again and report MONOD as
    // already added; unchanged output and an empty error stream show that it did not happen.
    fillTrophic();
    EXPECT_EQ(out_.str(), firstOutput);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(trophic_.size(), 16u);
}

TEST_F(PluginDirectory, FactoriesThatMakeNoObjectAreReported) {
    // Such a library registers normally, and the failure shows only when an object is requested.
    // The two kinds then differ: the increaser lookup returns an empty pointer, while the
    // synthesis lookup falls back to the simple strategy and says so.
    install("trophic", "probe_null_factory.so", "null.so");
    install("synthesis", "probe_null_factory.so", "null.so");
    fillTrophic();
    fillSynthesis();
    std::ostringstream err;
    EXPECT_FALSE(createIncreaser(trophic_, "NULL_FACTORY", err));
    auto strategy = createSynthesisStrategy(synthesis_, "NULL_FACTORY", err);
    ASSERT_TRUE(strategy);
    EXPECT_EQ(typeid(*strategy), typeid(SynthesisStrategySimple));
    EXPECT_EQ(err.str(),
              "Warning! The factory of the increaser made no object:\tNULL_FACTORY\n"
              "Warning! The factory of the synthesis strategy made no object:\tNULL_FACTORY\n\t(use default)\n");
}

TEST_F(PluginDirectory, ExampleTrophicPluginReadsTheProgramsSettings) {
    install("trophic", "monod_increaser.so", "monod.so");
    fillTrophic();
    std::ostringstream err;
    auto monod = createIncreaser(trophic_, "MONOD", err);
    ASSERT_TRUE(monod);
    // One N gene, w = 1, x = 5: growth 5 / (5 + K) with K = LIEBIG_K.
    const std::vector<float> alleles{1.0f};
    const std::vector<int> substrates{0};
    const std::vector<double> uptake{5000};
    ModelParameters parameters;
    // The plug-in gets the address of the settings, so the change of k below takes effect without
    // publishing again.
    publishParametersToPlugins(&parameters);
    // The uptake 5000 over a population of 1000 gives x = 5, and 100 + 100 * 5 / (5 + 5) = 150.
    // With K raised to 15 the growth is 5 / 20, giving 125. An amount of 9 is below the limit of
    // ten organisms and gives 0.
    EXPECT_DOUBLE_EQ(monod->increase(100, 1, 0, 0, alleles, substrates, uptake, uptake, 0, 0, 1000), 150.0);
    parameters.liebig.k = 15;
    EXPECT_DOUBLE_EQ(monod->increase(100, 1, 0, 0, alleles, substrates, uptake, uptake, 0, 0, 1000), 125.0);
    EXPECT_EQ(monod->increase(9, 1, 0, 0, alleles, substrates, uptake, uptake, 0, 0, 1000), 0.0);
    // The published object is local to this test, so the pointer has to be withdrawn before it
    // goes out of scope.
    publishParametersToPlugins(nullptr);
}

// A population with two specific substrates, recording what a strategy sets.
class RecordingPopulation : public _PolymorphPopulation {
public:
    // Throwing turns any use of this method by a strategy under test into a failure instead of a
    // quiet wrong result.
    std::vector<GeneticSpectrumVector> getProductionGenes() override {
        throw std::logic_error("not used by these strategies");
    }
    std::vector<double>& getSSTaken() override { return ssTaken; }
    std::vector<double>& getNSTaken() override { return nsTaken; }
    double getProductionRate() override { return 1e7; }
    double getSize() override { return 1000; }
    // at() throws for a substrate outside the two slots, so a strategy that runs past the end is
    // noticed.
    void setProduced(int substrate, double amount) override { produced.at(substrate) = amount; }

    std::vector<double> ssTaken{0, 0};
    std::vector<double> nsTaken{0};
    // The start value -1 tells a substrate that was never set from one that was set to zero.
    std::vector<double> produced{-1, -1};
};

TEST_F(PluginDirectory, ExampleSynthesisPluginWorksThroughThePopulationInterface) {
    install("synthesis", "basal_synthesis.so", "basal.so");
    fillSynthesis();
    std::ostringstream err;
    auto basal = createSynthesisStrategy(synthesis_, "BASAL", err);
    RecordingPopulation population;
    basal->synthesize(population);
    // size 1000 * CPROD 1e7 * 0.001 for each of the two substrates
    EXPECT_EQ(population.produced, (std::vector<double>{1e7, 1e7}));
    EXPECT_EQ(err.str(), "");
}

} // namespace
