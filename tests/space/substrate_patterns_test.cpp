#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lattice_fixtures.h"
#include "space/substrate_pattern_commands.h"
#include "support/capture_stderr.h"

namespace {

using namespace lattice_fixtures;

struct Events {
    std::vector<std::string> texts;
    PatternEventRecorder recorder() {
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

float ns(const Lattice3D& lattice, uint64_t x) { return lattice.getCell(x, 0, 0)->getSubstrates().nsConcentration[0]; }

TEST(SubstratePatterns, CycleAddsDuringItsActivePhasesOnly) {
    struct Case {
        uint64_t antiviscosity;
        float perActiveStep;
    };
    for (const Case& c : std::vector<Case>{{1, 0.1f}, {4, 0.4f}}) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 3);
        Events events;
        runSubCycle("LOCATION:(1,1,1); N:1; CONCENTRATION:0.1; DURATION:2; PERIOD:3", *lattice, 1, 1, 5,
                    events.recorder());
        ASSERT_EQ(events.texts.size(), 1u);
        EXPECT_EQ(events.texts[0], "Periodic Substrate Pattern added: location: (0, 0, 0), substrate N1: "
                                   "concentration=0.1, duration=2, period=3\n");
        for (int step = 5; step <= 11; ++step) {
            const float before = ns(*lattice, 0);
            LatticeStepParameters parameters;
            parameters.antiviscosity = c.antiviscosity;
            parameters.stepCounter = step;
            lattice_fixtures::step(*lattice, parameters);
            const bool active = step == 5 || step == 6 || step == 10 || step == 11;
            EXPECT_NEAR(ns(*lattice, 0) - before, active ? c.perActiveStep : 0.0f, 1e-5) << step;
            EXPECT_EQ(ns(*lattice, 1), 1.0f); // other cells are untouched
        }
    }
}

TEST(SubstratePatterns, WavesBounceOrRestartAlongX) {
    struct Case {
        std::string type;
        std::vector<uint64_t> visits;
    };
    const std::vector<Case> cases{
        {"REFLECTED", {0, 1, 2, 1, 0, 1, 2}},
        {"PERIODIC", {0, 1, 2, 0, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 3, 1, 1, 3);
        Events events;
        runSubWave("START_LOCATION:(1,1,1); S:1; CONCENTRATION:0.5; DURATION:1; TYPE:" + c.type, *lattice, 1, 1,
                   events.recorder());
        ASSERT_EQ(events.texts.size(), 1u);
        EXPECT_EQ(events.texts[0], "Substrate wave initiated at: location: (0, 0, 0), substrate S1: concentration=0.5, "
                                   "peak duration=1, type=" + c.type + "\n");
        for (uint64_t expected : c.visits) {
            std::vector<float> before;
            for (uint64_t x = 0; x < 3; ++x) before.push_back(lattice->getCell(x, 0, 0)->getSubstrates().ssConcentration[0]);
            lattice->applyWaves(true);
            for (uint64_t x = 0; x < 3; ++x) {
                const float added = lattice->getCell(x, 0, 0)->getSubstrates().ssConcentration[0] - before[x];
                EXPECT_FLOAT_EQ(added, x == expected ? 0.5f : 0.0f) << c.type << " cell " << x;
            }
        }
    }

    // A lattice one cell long keeps a reflected wave in its cell.
    auto single = makeLattice(defaults, 1, 1, 1, 1);
    single->addSubstrateWave(0, 0, 0, "N", 1, 1.0f, 1, SubstrateWave::REFLECTED_UP);
    for (int k = 0; k < 3; ++k) single->applyWaves(false);
    EXPECT_FLOAT_EQ(ns(*single, 0), 4.0f);
}

TEST(SubstratePatterns, CommandMistakesAreReportedAndAddNothing) {
    struct Case {
        bool wave;
        std::string value;
        std::string message;
    };
    const std::vector<Case> cases{
        {false, "N:1; LOCATION:(1,1,1); CONCENTRATION:0.1",
         "Error in SUB_CYCLE instruction:You should declare the cell coordinates in the SUB_CYCLE instruction!\n"},
        {false, "LOCATION:(1,1,1); N:2; CONCENTRATION:0.1",
         "Error in SUB_CYCLE instruction: there is no such a substrate: N2\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:0", "Error in SUB_CYCLE instruction: concentration must be above zero!\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:1; DURATION:0",
         "Error in SUB_CYCLE instruction: duration must be above zero!\n"},
        {false, "LOCATION:(1,1,1); S:1; CONCENTRATION:1; DURATION:1; PERIOD:0",
         "Error in SUB_CYCLE instruction: period must be above zero!\n"},
        {false, "LOCATION:(3,1,1); S:1; CONCENTRATION:1; DURATION:1",
         "Error in SUB_CYCLE instruction: the location (3,1,1) lies outside the lattice (nothing added)\n"},
        // Without a substrate no pattern exists, so no event says one was added.
        {false, "LOCATION:(1,1,1); CONCENTRATION:1; DURATION:1", "Error in addPeriodicSubstrate method! Wrong sub_type: \n"},
        {true, "S:1; START_LOCATION:(1,1,1)",
         "Error in SUB_WAVE instruction:You should declare the cell coordinates in the SUB_WAVE instruction!\n"},
        {true, "START_LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1; TYPE:reflected",
         "Error in SUB_WAVE instruction: type must be either reflected or periodic!\n"},
        {true, "START_LOCATION:(1,1,1); N:1; CONCENTRATION:1; DURATION:1; TYPE:PERIODIC,BOUNCING",
         "Error in SUB_WAVE instruction: type must be either reflected or periodic!\n"},
        {true, "START_LOCATION:(1,2,1); N:1; CONCENTRATION:1; DURATION:1",
         "Error in SUB_WAVE instruction: the location (1,2,1) lies outside the lattice (nothing added)\n"},
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 3);
        Events events;
        CaptureStderr err;
        if (c.wave) {
            runSubWave(c.value, *lattice, 1, 1, events.recorder());
        } else {
            runSubCycle(c.value, *lattice, 1, 1, 1, events.recorder());
        }
        EXPECT_EQ(err.text(), c.message) << c.value;
        EXPECT_TRUE(events.texts.empty()) << c.value;
        const SubstratePatterns& patterns = lattice->getPatterns();
        EXPECT_TRUE(patterns.nsCycles.empty() && patterns.ssCycles.empty() && patterns.nsWaves.empty() &&
                    patterns.ssWaves.empty())
            << c.value;
    }
}

} // namespace
