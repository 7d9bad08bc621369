/*
 * Checks the growth strategy that scales nonspecific uptake by a fitness landscape over a
 * genotype's two S alleles. Landscape files are written to a scratch working directory, the
 * strategy is created and told about a growth context, and genotypes are grown through it. The
 * first growth call for a population loads its files; later calls choose the phase by the growth
 * counter. Besides the returned amount, the tests look at the files the strategy leaves: views of
 * a phase, and marks for the first time the peak and the zone are reached. The growth context is
 * shared, so a test moves time on or changes population by editing it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeinfo>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/script_stop.h"
#include "core/growth_context.h"
#include "core/model_parameters.h"
#include "strategies/fitness_landscape_files.h"
#include "strategies/in_out_breeding_increaser.h"
#include "strategies/trophic_registry.h"
#include "support/capture_stderr.h"

namespace fs = std::filesystem;

namespace {

// The line of column names that opens a phase file. The phase strings below start with a space so
// that a generation number can be put in front, as in "1" + CONE.
const std::string HEADER = "gen height slope px py rise rx ry outside rim\n";
// Centre (5, 5) of alleles 0 .. 10, disc radius 4: a cone of height 3 and
// slope 0.5 on the centre, a rising cone from (1, 1), 0.5 outside the disc.
const std::string CONE = " 3 0.5 5 5 0.25 1 1 0.5 1\n";
// A flat phase of height 1 inside the disc and 0.25 outside.
const std::string FLAT = " 1 0 5 5 0 5 5 0.25 1\n";
// Words and numbers alternate, and the last two numbers are the allele range. The centre is the
// middle of the range and the disc radius is half its width less 1: 5 - 1 = 4 here.
const std::string RANGE = "mean 5 dispersion 1 size 1000 min 0 max 10\n";

// Each test runs in a scratch directory of its own, with the run-time values
// the strategy reads put back afterwards.
class InOutBreeding : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process number and test name make the path unique, so test processes running side by
        // side do not share files; what an earlier run left under the same name is removed first.
        dir_ = fs::temp_directory_path() /
               ("microcosm-inout-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        // The strategy reads and writes its files by relative name, so the working directory
        // itself has to move.
        fs::current_path(dir_);
        growth_.populationIndex = 0;
        growth_.growthCounter = 1;
        growth_.nsCapacity = 2;
    }

    void TearDown() override {
        // The working directory is left before it is deleted; otherwise the process would stand in
        // a directory that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }

    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the strategy opens it. An existing file is overwritten.
    static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

    // A missing file reads as empty text, so comparing with a non-empty expectation fails instead
    // of throwing.
    static std::string read(const std::string& name) {
        std::ifstream in(name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The landscape files of a population: a phase per generation.
    static void landscape(int index, const std::string& phases, const std::string& range = RANGE) {
        write("fitnessConstructor" + std::to_string(index) + ".txt", HEADER + phases);
        write("distrParameters" + std::to_string(index) + ".txt", range);
    }

    static std::string view(int index, int64_t generation) {
        return "fitnessView_" + std::to_string(index) + "_on_" + std::to_string(generation) + "_generation.txt";
    }

    // The view a phase of the files of population index should have.
    static std::string expectedView(int index, int phase) {
        std::ostringstream out;
        // Loads the files again at the time of the call, so they must still be in place. It checks
        // that the strategy writes the right phase under the right name, not that the loader or
        // the view format is right.
        loadFitnessLandscape(index).writeView(out, phase);
        return out.str();
    }

    // The strategy as the growth code puts it to work: bound to the
    // parameters and told about the growth in progress, which the tests move
    // on through growth_.
    std::unique_ptr<Increaser> make() {
        TrophicRegistry registry;
        registerBuiltinIncreasers(registry);
        std::ostringstream err;
        std::unique_ptr<Increaser> increaser = createIncreaser(registry, "IN_OUT", err);
        // The binding gives null for a strategy that needs no model, and beginGrowth is then
        // skipped. The context is passed once, and later changes to growth_ reach the strategy
        // without another call.
        if (ModelBoundStrategy* bound = bindToModel(*increaser, parameters_)) bound->beginGrowth(growth_);
        return increaser;
    }

    // These outlive the strategies created in a test body, which go on using them after make()
    // returns.
    ModelParameters parameters_;
    GrowthContext growth_;

private:
    fs::path dir_;
    fs::path previous_;
};

// A population of 1000 with N genes on substrates 0 and 1 (uptakes 2000 and
// 4000, already over CCONS_NSP) and S alleles placing the genotype at (x, y).
// With a CCONS_NSP of 2 in the growth context the N genes give S = (2 + 4) / 2 * h = 3h, so
// result = 300h + 100 - 50 - 100*1000*2^-20.
struct Genotype {
    double amount = 100;
    // Two N alleles followed by the S alleles; substrateOf runs parallel to this list, so both
    // must be shortened together.
    std::vector<float> alleles{0.5f, 0.25f, 5, 5};
    std::vector<int> substrateOf{0, 1, 0, 0};

    // Works on a copy, so one genotype can serve for several positions. It writes to alleles 2 and
    // 3, and therefore needs both S genes present.
    Genotype at(float x, float y) const {
        Genotype g = *this;
        g.alleles[2] = x;
        g.alleles[3] = y;
        return g;
    }
    double grow(Increaser& increaser) const {
        static const std::vector<double> nsUptake{2000, 4000};
        // Large enough to swamp the result if specific uptake entered the growth; the expected
        // values have no term for it.
        static const std::vector<double> ssUptake{1e9};
        // The number of S genes follows from the length of the allele list, so a list of three
        // means one S gene and a list of two means none.
        const int nS = static_cast<int>(alleles.size()) - 2;
        return increaser.increase(amount, 2, nS, 0, alleles, substrateOf, nsUptake, ssUptake, 0x1p-20f, 0.5f,
                                  1000);
    }
};

// The death term for an amount of 100, about 0.095. It grows in proportion to the amount, so a
// case with 10 organisms uses a tenth of it.
constexpr double DEATH = 100 * 1000 * 0x1p-20;
// Expected amount for 100 organisms at landscape height h; at the centre of the cone, h = 3, this
// is 900 + 100 - 50 - 0.095 = 949.905.
double grown(double h) { return 300 * h + 100 - 50 - DEATH; }

TEST_F(InOutBreeding, RegisteredUnderBothNames) {
    TrophicRegistry registry;
    registerBuiltinIncreasers(registry);
    std::ostringstream err;
    for (const char* name : {"IN_OUT", "INOUT"}) {
        auto increaser = createIncreaser(registry, name, err);
        ASSERT_TRUE(increaser) << name;
        // Compares the exact dynamic type, so a derived or different strategy under either name
        // would fail.
        EXPECT_EQ(typeid(*increaser), typeid(InOutBreedingIncreaser)) << name;
    }
}

// The first call shows the current phase even though counter 3 is not the generation at which it
// begins. Loading and showing come before the check on the amount, while the peak is not marked
// for a genotype that is too small to grow.
TEST_F(InOutBreeding, FirstCallLoadsAndShowsPhaseZeroWhateverTheAmount) {
    landscape(0, "1" + CONE + "500" + FLAT);
    growth_.growthCounter = 3;
    auto increaser = make();
    Genotype small;
    small.amount = 5;  // at the centre, but too few to grow
    EXPECT_EQ(small.grow(*increaser), 0.0);
    EXPECT_EQ(read(view(0, 3)), expectedView(0, 0));
    EXPECT_FALSE(fs::exists("peak_detected_0.txt"));
    // The two landscape files and the view, and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
}

// On the cone the height falls by 0.5 per unit of distance: (7, 5) lies 2 from the centre, so 3 -
// 0.5 * 2 = 2. A point exactly on the rim, distance 4, already has the outside value 0.5. Without
// two S genes the height is 0. Amounts below 10 give 0 both before and after growth: 20 organisms
// without S genes end at 20 - 10 - 0.019 = 9.98, hence 0.
TEST_F(InOutBreeding, GrowthMultipliesTheNonspecificUptakeByTheLandscape) {
    landscape(0, "1" + CONE);
    auto increaser = make();
    Genotype genotype;
    struct Case {
        const char* what;
        Genotype genotype;
        double expected;
    } cases[] = {
        {"centre", genotype.at(5, 5), grown(3)},
        {"peak cone", genotype.at(7, 5), grown(2)},
        {"on the rim", genotype.at(9, 5), grown(0.5)},
        {"beyond the rim", genotype.at(1, 1), grown(0.5)},
        {"one S gene", Genotype{100, {0.5f, 0.25f, 5}, {0, 1, 0}}, grown(0)},
        {"no S gene", Genotype{100, {0.5f, 0.25f}, {0, 1}}, grown(0)},
        {"20 with no S gene ends below 10", Genotype{20, {0.5f, 0.25f}, {0, 1}}, 0.0},
        {"amount 10 grows", Genotype{10, {0.5f, 0.25f, 5, 5}, {0, 1, 0, 0}}, 30 * 3.0 + 10 - 5 - DEATH / 10},
        {"amount 9.99", Genotype{9.99, {0.5f, 0.25f, 5, 5}, {0, 1, 0, 0}}, 0.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.genotype.grow(*increaser), c.expected) << c.what;

    // Halving the capacity doubles the uptake term from 300h to 600h; the strategy sees the change
    // without being bound again.
    growth_.nsCapacity = 1;  // the coefficient divides the uptake once more
    EXPECT_DOUBLE_EQ(genotype.at(7, 5).grow(*increaser), 600 * 2.0 + 100 - 50 - DEATH);
}

// Reaching the centre counts as reaching the zone too, so one call writes both marks. The rim is
// still outside, in line with its landscape value.
TEST_F(InOutBreeding, CentreMarksThePeakAndTheZoneOnceInTheSameCall) {
    landscape(0, "1" + CONE);
    auto increaser = make();
    Genotype genotype;
    growth_.growthCounter = 3;
    genotype.at(9, 5).grow(*increaser);  // on the rim: neither
    EXPECT_FALSE(fs::exists("peak_detected_0.txt"));
    EXPECT_FALSE(fs::exists("zone_detected_0.txt"));

    growth_.growthCounter = 4;
    genotype.at(5, 5).grow(*increaser);
    EXPECT_EQ(read("peak_detected_0.txt"), "peak detected on generation 4");
    EXPECT_EQ(read("zone_detected_0.txt"), "zone detected on generation 4");

    // Later detections, by this object or a fresh one, leave the files alone.
    growth_.growthCounter = 9;
    auto other = make();
    for (Increaser* strategy : {increaser.get(), other.get()}) genotype.at(5, 5).grow(*strategy);
    EXPECT_EQ(read("peak_detected_0.txt"), "peak detected on generation 4");
    EXPECT_EQ(read("zone_detected_0.txt"), "zone detected on generation 4");
}

// What counts is whether the mark is on disk, not whether this object wrote it: a peak file from
// before keeps its generation 77 even when the centre is reached at 5.
TEST_F(InOutBreeding, ZoneWithoutPeakAndFilesLeftByAnEarlierRun) {
    landscape(0, "1" + CONE);
    write("peak_detected_0.txt", "peak detected on generation 77");
    auto increaser = make();
    Genotype genotype;
    growth_.growthCounter = 5;
    genotype.at(7, 5).grow(*increaser);
    EXPECT_EQ(read("zone_detected_0.txt"), "zone detected on generation 5");
    EXPECT_EQ(read("peak_detected_0.txt"), "peak detected on generation 77");
    genotype.at(5, 5).grow(*increaser);
    EXPECT_EQ(read("peak_detected_0.txt"), "peak detected on generation 77");
}

TEST_F(InOutBreeding, PhasesChangeWithTheGrowthCounterAndAreShownWhenTheyBegin) {
    // Phases at 1, 500 and 900; the centre is worth 3, 1 and 1.
    landscape(0, "1" + CONE + "500" + FLAT + "900 1 0 5 5 0 5 5 0.125 1\n");
    auto increaser = make();
    Genotype centre = Genotype{}.at(5, 5);
    // A phase holds from its starting generation until the next one begins, so 499 still has
    // height 3 and 500 has 1. The second and third phases agree at the centre, and only their
    // views, with different values outside the disc, tell them apart.
    struct Case {
        int64_t counter;
        double h;
        int shownPhase;  // -1: no view for this counter
    } cases[] = {{1, 3, 0}, {2, 3, -1}, {499, 3, -1}, {500, 1, 1}, {501, 1, -1}, {900, 1, 2}, {2000, 1, -1}};
    for (const Case& c : cases) {
        growth_.growthCounter = c.counter;
        EXPECT_DOUBLE_EQ(centre.grow(*increaser), grown(c.h)) << c.counter;
        if (c.shownPhase < 0) {
            EXPECT_FALSE(fs::exists(view(0, c.counter))) << c.counter;
        } else {
            EXPECT_EQ(read(view(0, c.counter)), expectedView(0, c.shownPhase)) << c.counter;
        }
    }
    // A view removed while its phase begins is written again by the next genotype.
    growth_.growthCounter = 500;
    // The counter has gone back from 2000 to 500, so the phase must be found from the counter and
    // not merely moved forward.
    fs::remove(view(0, 500));
    centre.grow(*increaser);
    EXPECT_EQ(read(view(0, 500)), expectedView(0, 1));
}

TEST_F(InOutBreeding, OneObjectKeepsEveryPopulationsLandscapeApart) {
    landscape(0, "1" + CONE);
    // Range 2 to 8 keeps the centre at 5 but gives radius 3 - 1 = 2. The genotype below lies 2.5
    // from it: outside this disc, value 0.25, but inside the first one, 3 - 0.5 * 2.5 = 1.75.
    landscape(1, "1" + FLAT, "a 1 b 2 c 3 min 2 max 8\n");  // centre (5, 5), disc radius 2
    auto increaser = make();
    Genotype genotype = Genotype{}.at(5, 2.5f);  // inside the first disc, outside the second
    // The second round returns to a population already loaded, which would show one landscape
    // overwriting the other.
    for (int round = 0; round < 2; ++round) {
        growth_.populationIndex = 0;
        EXPECT_DOUBLE_EQ(genotype.grow(*increaser), grown(1.75));
        growth_.populationIndex = 1;
        EXPECT_DOUBLE_EQ(genotype.grow(*increaser), grown(0.25));
    }
    EXPECT_EQ(read(view(0, 1)), expectedView(0, 0));
    EXPECT_EQ(read(view(1, 1)), expectedView(1, 0));
    const std::string second = read(view(1, 1));
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 36);
}

TEST_F(InOutBreeding, OutputDirectoryComesFromDirName) {
    landscape(0, "1" + CONE);
    write("dirName.txt", "results/run1 ignored words\n");
    auto increaser = make();
    auto* concrete = dynamic_cast<InOutBreedingIncreaser*>(increaser.get());
    ASSERT_TRUE(concrete);
    // Only the first word of the file is used, and the call creates the directory with its
    // parents. The doubled slash is part of the returned prefix; paths with one slash reach the
    // same files.
    EXPECT_EQ(concrete->resolveOutputPrefix(), "results/run1//");
    EXPECT_TRUE(fs::is_directory("results/run1"));

    Genotype{}.at(5, 5).grow(*increaser);
    EXPECT_TRUE(fs::exists("results/run1/" + view(0, 1)));
    EXPECT_EQ(read("results/run1/peak_detected_0.txt"), "peak detected on generation 1");
    EXPECT_TRUE(fs::exists("results/run1/zone_detected_0.txt"));
    EXPECT_FALSE(fs::exists(view(0, 1)));
    EXPECT_FALSE(fs::exists("peak_detected_0.txt"));
}

TEST_F(InOutBreeding, WithoutAUsableDirectoryTheFilesGoToTheWorkingDirectory) {
    landscape(0, "1" + CONE);
    InOutBreedingIncreaser increaser;
    // Created directly and not bound to model parameters; the growth context alone is enough for
    // what follows.
    increaser.beginGrowth(growth_);
    EXPECT_EQ(increaser.resolveOutputPrefix(), "");  // no dirName.txt
    // A file without any word counts as no directory given. The name is read again on each call,
    // so rewriting the file takes effect on the same object.
    write("dirName.txt", " \n\n");
    EXPECT_EQ(increaser.resolveOutputPrefix(), "");

    write("taken", "a file where the directory should be");
    // A regular file already has this name, so no directory can be created and the prefix falls
    // back to empty.
    write("dirName.txt", "taken");
    CaptureStderr err;
    EXPECT_EQ(increaser.resolveOutputPrefix(), "");
    Genotype{}.at(5, 5).grow(increaser);
    EXPECT_TRUE(fs::exists(view(0, 1)));
    EXPECT_TRUE(fs::exists("peak_detected_0.txt"));
    const std::string text = err.text();
    EXPECT_EQ(text.find("Warning! The output directory named in dirName.txt cannot be created:\ttaken"), 0u)
        << text;
    // The direct call and the growth both meet the same obstacle, yet only one line may appear.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "reported once: " << text;
}

TEST_F(InOutBreeding, FilesThatCannotBeWrittenAreReportedOnceAndGrowthGoesOn) {
    landscape(0, "1" + CONE);
    fs::create_directory(view(0, 1));       // a directory in the way of the view
    fs::create_directory("zone_detected_0.txt");  // counts as an existing zone file
    CaptureStderr err;
    // Each round uses a new strategy, so the single warning expected below means that the report
    // is remembered beyond one object.
    for (int i = 0; i < 2; ++i) {
        auto increaser = make();
        EXPECT_DOUBLE_EQ(Genotype{}.at(5, 5).grow(*increaser), grown(3));
    }
    EXPECT_EQ(err.text(), "Warning! The file cannot be written:\t" + view(0, 1) + "\n");
}

TEST_F(InOutBreeding, TooWideAnAlleleRangeGetsNoView) {
    landscape(0, "1" + CONE, "a 1 b 2 c 3 min 0 max 1e9\n");
    CaptureStderr err;
    auto increaser = make();
    // With this range the disc centre is near (5e8, 5e8) and the radius about 5e8, while (7, 5) is
    // about 7.07e8 away, so the outside value applies. Growth goes on although the view is
    // refused.
    EXPECT_DOUBLE_EQ(Genotype{}.at(7, 5).grow(*increaser), grown(0.5));  // far outside the huge disc
    EXPECT_FALSE(fs::exists(view(0, 1)));
    EXPECT_NE(err.text().find("is too wide for a fitness view"), std::string::npos) << err.text();
}

TEST_F(InOutBreeding, LandscapeFilesThatDescribeNoLandscapeStopTheRun) {
    struct Case {
        const char* what;
        std::string phases;  // empty: no phase file
        std::string range;   // empty: no range file
        std::string named;
    } cases[] = {
        {"no phase file", "", RANGE, "fitnessConstructor0.txt"},
        {"header only", HEADER, RANGE, "fitnessConstructor0.txt"},
        {"short record", HEADER + "1 3 0.5\n", RANGE, "fitnessConstructor0.txt"},
        {"no range file", HEADER + "1" + CONE, "", "distrParameters0.txt"},
        {"four numbers", HEADER + "1" + CONE, "a 1 b 2 c 3 min 0\n", "distrParameters0.txt"},
    };
    for (const Case& c : cases) {
        // The cases share one directory, so files of the case before must go, or a missing file
        // would not be missing.
        fs::remove("fitnessConstructor0.txt");
        fs::remove("distrParameters0.txt");
        if (!c.phases.empty()) write("fitnessConstructor0.txt", c.phases);
        if (!c.range.empty()) write("distrParameters0.txt", c.range);
        // Stands outside the try block: creating the strategy must not read the files, as only the
        // first growth call may stop the run.
        auto increaser = make();
        try {
            Genotype{}.grow(*increaser);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": the run goes on";
        } catch (const ScriptStop& stop) {
            EXPECT_NE(std::string(stop.what()).find(c.named), std::string::npos) << c.what << ": " << stop.what();
        }
        EXPECT_FALSE(fs::exists(view(0, 1))) << c.what;
    }
}

TEST_F(InOutBreeding, PhasesAfterAnUnreadableWordAreReportedAsIgnored) {
    // Reading stops at the bad word inside the second phase, and the well-formed third phase is
    // lost with it. At counter 600 the second phase would give height 1; the first still gives 3.
    landscape(0, "1" + CONE + "500 x" + FLAT + "900" + FLAT);
    CaptureStderr err;
    auto increaser = make();
    growth_.growthCounter = 600;
    EXPECT_DOUBLE_EQ(Genotype{}.at(5, 5).grow(*increaser), grown(3));  // still the first phase
    EXPECT_EQ(err.text(),
              "Warning! Reading of fitnessConstructor0.txt stopped at \"x\", which is not a number: 1 phase(s) "
              "are used\n");
}

} // namespace
