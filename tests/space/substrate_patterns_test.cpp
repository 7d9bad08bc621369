/*
 * Checks the two kinds of substrate patterns a lattice can carry: cycles that feed one cell in
 * repeated bursts, and waves that feed one cell at a time while moving along x. A pattern is
 * started from a PatternRequest, whose start function returns a message describing it, or directly
 * on the lattice. The tests then advance the lattice and compare concentrations before and after
 * each move, so that only the amount just added counts. Cells start at a concentration of 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lattice_fixtures.h"
#include "space/substrate_pattern_requests.h"
#include "support/capture_stderr.h"

namespace {

using namespace lattice_fixtures;

// Reads the first nonspecific substrate, which requests call number 1, in the cell at (x, 0, 0).
float ns(const Lattice3D& lattice, uint64_t x) { return lattice.getCell(x, 0, 0)->getSubstrates().nsConcentration[0]; }

TEST(SubstratePatterns, CycleAddsDuringItsActivePhasesOnly) {
    struct Case {
        uint64_t antiviscosity;
        float perActiveStep;
    };
    for (const Case& c : std::vector<Case>{{1, 0.1f}, {4, 0.4f}}) {
        auto lattice = makeLattice(defaults, 2, 1, 1, 3);
        PatternRequest cycle;
        cycle.type = "N";
        cycle.number = 1;
        cycle.concentration = 0.1f;
        cycle.duration = 2;
        cycle.period = 3;
        EXPECT_EQ(startSubstrateCycle(*lattice, cycle, 5), "Periodic Substrate Pattern added: location: (0, 0, 0), substrate N1: "
                                   "concentration=0.1, duration=2, period=3\n");
        for (int step = 5; step <= 11; ++step) {
            const float before = ns(*lattice, 0);
            LatticeStepParameters parameters;
            parameters.antiviscosity = c.antiviscosity;
            parameters.stepCounter = step;
            // The namespace is spelled out because the loop variable of the same name hides the
            // function.
            lattice_fixtures::step(*lattice, parameters);
            const bool active = step == 5 || step == 6 || step == 10 || step == 11;
            EXPECT_NEAR(ns(*lattice, 0) - before, active ? c.perActiveStep : 0.0f, 1e-5) << step;
            EXPECT_EQ(ns(*lattice, 1), 1.0f); // other cells are untouched
        }
    }
}

// A reflected wave turns at the last cell without feeding it twice, 0 1 2 1 0, while a periodic
// one jumps from the last cell back to the first. The cell where the wave starts is fed by the
// first call, before any move.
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
        PatternRequest wave;
        wave.type = "S";
        wave.number = 1;
        wave.concentration = 0.5f;
        wave.duration = 1;
        wave.waveType = c.type == "PERIODIC" ? SubstrateWave::PERIODIC : SubstrateWave::REFLECTED_UP;
        EXPECT_EQ(startSubstrateWave(*lattice, wave), "Substrate wave initiated at: location: (0, 0, 0), substrate S1: concentration=0.5, "
                                   "peak duration=1, type=" + c.type + "\n");
        for (uint64_t expected : c.visits) {
            std::vector<float> before;
            // Amounts pile up in cells visited more than once, so the state before each call is
            // kept to tell the new addition apart.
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
    // The starting 1 plus three additions of 1.0; neither a step out of the lattice nor a skipped
    // turn may lose one.
    EXPECT_FLOAT_EQ(ns(*single, 0), 4.0f);
}

} // namespace
