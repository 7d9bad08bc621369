/*
 * Pins down the behaviour of a two-allele fitness landscape and of the two text readers that
 * supply its settings. The landscape tests build one or more phases by hand, then check the value
 * at single points, the phase chosen for a growth counter, and the tab-separated grid written for
 * viewing. The reader tests feed text through string streams and check both the parsed numbers and
 * how reading ends on short or malformed input. Most tests walk a table of cases and stream the
 * failing input into the message, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "strategies/fitness_landscape.h"
#include "strategies/fitness_landscape_files.h"

namespace {

// Alleles 0 .. 10: centre (5, 5), disc radius 5 - 1 = 4. The peak cone stands
// on the centre (height 3, slope 0.5), the rise cone grows from (1, 1) by 0.25
// per unit; outside the disc the value is 0.5.
FitnessPhase coneAtCentre(int64_t generation) {
    // The values fill the struct by position: generation, peak height, slope, x and y, then rise
    // factor, x and y, then outside value and rim width. Reordering the fields of FitnessPhase
    // would silently change what these tests build.
    return {generation, 3.0f, 0.5f, 5.0f, 5.0f, 0.25f, 1.0f, 1.0f, 0.5f, 1.0f};
}

TEST(FitnessLandscape, ValueIsTheHigherConeInsideTheDiscAndTheOutsideValueBeyondIt) {
    const FitnessLandscape landscape({coneAtCentre(1)}, 0.0f, 10.0f);
    struct Case {
        float x, y;
        double value;
        // Squared distance from the disc centre, which value() hands back through its last
        // argument. It is expected for points outside the disc as well, for example 18 for (2, 2),
        // where 3 * 3 + 3 * 3 = 18.
        double centreDistance2;
    } cases[] = {
        {5, 5, 3.0, 0.0},                                     // apex
        {7, 5, 2.0, 4.0},                                     // peak cone, 2 from the apex
        {3, 3, static_cast<double>(3.0f - std::sqrt(8.0f) * 0.5f), 8.0},
        {5, 1, 0.5, 16.0},                                    // on the rim: outside
        {5, 1.00001f, 0.5, (1.00001f - 5.0) * (1.00001f - 5.0)},  // within the margin of the rim
        {5, 1.00004f, static_cast<double>(3.0f - std::sqrt((1.00004f - 5.0f) * (1.00004f - 5.0f)) * 0.5f),
         (1.00004f - 5.0) * (1.00004f - 5.0)},  // just inside it
        {2, 2, 0.5, 18.0},                                    // beyond the disc
    };
    for (const Case& c : cases) {
        // No squared distance can be -1, so a call that left t unwritten would show up in the
        // second check.
        double t = -1;
        EXPECT_DOUBLE_EQ(landscape.value(0, c.x, c.y, t), c.value) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(t, c.centreDistance2) << c.x << "," << c.y;
    }

    // Far from the apex the rising cone is the higher one (disc widened so the
    // point is inside it).
    FitnessPhase wide = coneAtCentre(1);
    // A negative rim width enlarges the disc: the radius becomes 5 + 10 = 15, while (13, 13) lies
    // about 11.3 from the centre. There the peak cone has dropped to about 3 - 5.66 = -2.66 and
    // the rise cone has reached about 16.97 * 0.25 = 4.24, so the latter wins.
    wide.rimWidth = -10;
    const FitnessLandscape open({wide}, 0.0f, 10.0f);
    double t = 0;
    EXPECT_DOUBLE_EQ(open.value(0, 13, 13, t), static_cast<double>(std::sqrt(288.0f) * 0.25f));
}

TEST(FitnessLandscape, PhaseInForceFollowsTheGrowthCounter) {
    const FitnessLandscape one({coneAtCentre(7)}, 0, 10);
    // A phase holds until the counter reaches the generation of the next one, so 499 still gives
    // index 0 and 500 gives index 1. Counters before the first generation, such as -5, also give
    // index 0.
    const FitnessLandscape three({coneAtCentre(1), coneAtCentre(500), coneAtCentre(900)}, 0, 10);
    struct Case {
        const FitnessLandscape& landscape;
        int64_t counter;
        int phase;
        bool begins;
    } cases[] = {
        // The first phase applies from the start whatever its generation.
        {one, 1, 0, false},
        {one, 7, 0, false},
        {three, -5, 0, true},
        {three, 1, 0, true},
        {three, 499, 0, true},
        {three, 500, 1, true},
        {three, 899, 1, true},
        // The last phase is a fallback, not a found one.
        {three, 900, 2, false},
        {three, 100000, 2, false},
    };
    // With a single phase, the first is also the last, which is why begins is false for it even at
    // its own generation 7.
    for (const Case& c : cases) {
        PhaseChoice choice = c.landscape.phaseAt(c.counter);
        EXPECT_EQ(choice.index, c.phase) << c.counter;
        EXPECT_EQ(choice.begins, c.begins) << c.counter;
    }
}

// std::getline drops the line ends and yields no extra empty line after a final newline, so the
// result has one entry per written row.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Counting tabs equals counting columns only because each value in a row, including the last, is
// followed by a tab.
int columns(const std::string& row) {
    int tabs = 0;
    for (char c : row) tabs += c == '\t';
    return tabs;
}

TEST(FitnessLandscape, ViewGridRunsFromOneToTheUpperAlleleInStepsOfAFifth) {
    struct Case {
        float alleleMax;
        int size;
    } cases[] = {{2, 6}, {5, 21}, {10, 46}, {0.5f, 0}};
    // The sizes follow from (alleleMax - 1) / 0.2 + 1: for 2 that is 5 + 1 = 6, for 10 it is 45 +
    // 1 = 46. An upper allele below 1 leaves nothing to write, so no rows are expected.
    for (const Case& c : cases) {
        const FitnessLandscape landscape({coneAtCentre(1)}, 0, c.alleleMax);
        // The reported count may differ by one from the table, whereas the rows and columns
        // actually written must match it exactly.
        EXPECT_NEAR(landscape.viewPointsPerAxis(), c.size, 1) << c.alleleMax;
        std::ostringstream out;
        landscape.writeView(out, 0);
        const std::vector<std::string> rows = lines(out.str());
        ASSERT_EQ(static_cast<int>(rows.size()), c.size) << c.alleleMax;
        for (const std::string& row : rows) {
            EXPECT_EQ(columns(row), c.size) << c.alleleMax;
            EXPECT_EQ(row.back(), '\t');
        }
    }
}

// The first row keeps the first allele at 1 while the second runs from 1 to 2, giving 2 - 0.2 =
// 1.8 and so on. Its last point is exactly 1 from the centre, on the rim, and so takes the outside
// value 7. In the last row the first allele is 2, which puts each point on or beyond the rim.
TEST(FitnessLandscape, ViewRowsHoldTheValuesAlongTheSecondAllele) {
    // Alleles 0 .. 2: centre (1, 1), disc radius 1. A cone of height 2 and
    // slope 1 on the centre; 7 outside.
    const FitnessLandscape landscape({{1, 2, 1, 1, 1, 0, 0, 0, 7, 0}}, 0, 2);
    std::ostringstream out;
    landscape.writeView(out, 0);
    const std::vector<std::string> rows = lines(out.str());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "2\t1.8\t1.6\t1.4\t1.2\t7\t");
    EXPECT_EQ(rows[5], "7\t7\t7\t7\t7\t7\t");
}

TEST(PhaseFile, RecordsFollowTheTenWordHeaderAndStopAtTheFirstNonNumber) {
    const std::string header = "gen height slope px py rise rx ry outside rim\n";
    const std::string first = "1 3 0.5 5 5 0.25 1 1 0.5 1\n";
    const std::string second = "500 1 0 5 5 0 5 5 0.25 1\n";
    struct Case {
        std::string text;
        std::size_t phases;
        std::string stopToken;
        int dropped;
    } cases[] = {
        {header + first + second, 2, "", 0},
        {header + first + second + "7 1 2", 2, "", 3},         // cut short at the end
        {header + first + "2.5 1 0 5 5 0 5 5 0.25 1\n", 1, "2.5", 0},  // generation must be whole
        {header + first + "3 1 0 nan 5 0 5 5 0.25 1\n", 1, "nan", 3},
        {header + first + "end of table", 1, "end", 0},
        {header, 0, "", 0},
        {"gen height slope\n" + first, 0, "", 3},            // the record is taken as header
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // Numbers of an unfinished record are counted as dropped and do not form a phase. In the
        // nan row, 3, 1 and 0 are read before the stop, hence 3 dropped. With the three-word
        // header, seven numbers of the record complete the ten header words and the remaining
        // three are dropped. An empty stop token means the text ran out.
        PhaseFileContents contents = readFitnessPhases(in);
        EXPECT_EQ(contents.phases.size(), c.phases) << c.text;
        EXPECT_EQ(contents.stopToken, c.stopToken) << c.text;
        EXPECT_EQ(contents.droppedNumbers, c.dropped) << c.text;
    }

    // Ten different values make a swap of two fields visible, and the negative generation shows
    // that the sign is accepted.
    std::istringstream in(header + "-3 1.5 2 3 4 5 6 7 8 9.25\n");
    const FitnessPhase phase = readFitnessPhases(in).phases.at(0);
    EXPECT_EQ(phase.generation, -3);
    const float fields[] = {phase.peakHeight, phase.peakSlope, phase.peakX,        phase.peakY,   phase.riseFactor,
                            phase.riseX,      phase.riseY,     phase.outsideValue, phase.rimWidth};
    const float expected[] = {1.5f, 2, 3, 4, 5, 6, 7, 8, 9.25f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fields[i], expected[i]) << i;
}

TEST(RangeFile, FourthAndFifthOfFiveNumbersAreTheAlleleRange) {
    struct Case {
        const char* text;
        bool complete;
        float min, max;
    } cases[] = {
        {"mean 1 disp 0.5 size 1e6 min 0.5 max 9.5", true, 0.5f, 9.5f},
        {"a 1\nb 2\nc 3\nd -1\ne 12.25\nmore words", true, -1, 12.25f},
        {"mean 1 disp 0.5 size 1e6 min 0.5", false, 0, 0},
        {"mean 1 disp x size 1e6 min 0.5 max 9.5", false, 0, 0},
        {"mean 1 disp 0.5 size 1e6 min 0.5 max inf", false, 0, 0},
        {"", false, 0, 0},
    };
    // The words between the numbers are free and text after the fifth number is ignored. Too few
    // numbers, a word in a number's place, or an infinite value gives no range at all.
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::optional<AlleleRange> range = readAlleleRange(in);
        // This check has to be fatal: the lines below read through the optional, which is valid
        // only when it holds a range.
        ASSERT_EQ(range.has_value(), c.complete) << c.text;
        if (!range) continue;
        EXPECT_EQ(range->min, c.min) << c.text;
        EXPECT_EQ(range->max, c.max) << c.text;
    }
}

} // namespace
