#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script_stop.h"
#include "lattice_fixtures.h"
#include "population/population_genome.h"
#include "space/population_model.h"
#include "space/transport_buffers.h"
#include "support/capture_stderr.h"

namespace {

using namespace lattice_fixtures;

void setConcentrations(Lattice3D& lattice, const std::vector<float>& ns, const std::vector<float>& ss) {
    for (uint64_t x = 0; x < lattice.getSizeX(); ++x) {
        lattice.getCell(x, 0, 0)->getSubstrates().nsConcentration[0] = ns[x];
        lattice.getCell(x, 0, 0)->getSubstrates().ssConcentration[0] = ss[x];
    }
}

TEST(LatticeStep, DiffusionOfASingleCellLeavesThroughAllSixFaces) {
    struct Case {
        double diffusion;
        float remaining;
    };
    // D = 0.2 asks for 1.2 of the content; scaled by 1/1.2 the cell empties.
    for (const Case& c : std::vector<Case>{{0.0, 1.0f}, {0.1, 0.4f}, {0.2, 0.0f}}) {
        auto lattice = makeLattice(defaults, 1, 1, 1, 3);
        LatticeStepParameters parameters;
        parameters.diffusionRate = c.diffusion;
        step(*lattice, parameters);
        EXPECT_NEAR(lattice->getCell(0, 0, 0)->getSubstrates().nsConcentration[0], c.remaining, 1e-6) << c.diffusion;
        EXPECT_NEAR(lattice->getCell(0, 0, 0)->getSubstrates().ssConcentration[0], c.remaining, 1e-6) << c.diffusion;
    }
}

TEST(LatticeStep, FlowCarriesSubstratesDownstreamWithInflowOnlyForNonspecificOnes) {
    struct Case {
        float flowX;
        std::vector<float> ns, ss;
    };
    // Starting from 1, 2, 4 in three cells along x, with inflow 3.
    const std::vector<Case> cases{
        // Cell 0 gets half the inflow and keeps half; cell 2 loses half out of the lattice.
        {0.5f, {2.0f, 1.5f, 3.0f}, {0.5f, 1.5f, 3.0f}},
        // Against x: material comes from x+1 and the last cell receives the inflow.
        {-0.3f, {1.3f, 2.6f, 3.7f}, {1.3f, 2.6f, 2.8f}},
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 3, 1, 1, 1);
        setConcentrations(*lattice, {1, 2, 4}, {1, 2, 4});
        LatticeStepParameters parameters;
        parameters.flowX = c.flowX;
        parameters.nsInflow = {3};
        step(*lattice, parameters);
        for (uint64_t x = 0; x < 3; ++x) {
            EXPECT_NEAR(lattice->getCell(x, 0, 0)->getSubstrates().nsConcentration[0], c.ns[x], 1e-6) << c.flowX << x;
            EXPECT_NEAR(lattice->getCell(x, 0, 0)->getSubstrates().ssConcentration[0], c.ss[x], 1e-6) << c.flowX << x;
        }
    }
}

TEST(LatticeStep, ACellPutIntoAHoleExchangesSubstratesFromTheNextStepOn) {
    // Three cells along x, flow 0.5 downstream, inflow 3; the middle cell is
    // missing for the first step, so its neighbours meet the hole as they
    // would the lattice's edge. It then comes back with one nonspecific
    // substrate more than the others hold.
    for (int threads : {1, 2}) {
        auto lattice = makeLattice(defaults, 3, 1, 1, 1);
        setConcentrations(*lattice, {1, 2, 4}, {1, 2, 4});
        lattice->setCell(1, 0, 0, nullptr);
        LatticeStepParameters parameters;
        parameters.flowX = 0.5f;
        parameters.nsInflow = {3};
        parameters.threads = threads;
        step(*lattice, parameters);
        EXPECT_NEAR(lattice->getCell(0, 0, 0)->getSubstrates().nsConcentration[0], 2.0f, 1e-6) << threads;
        EXPECT_NEAR(lattice->getCell(2, 0, 0)->getSubstrates().nsConcentration[0], 3.5f, 1e-6) << threads;
        EXPECT_NEAR(lattice->getCell(2, 0, 0)->getSubstrates().ssConcentration[0], 2.0f, 1e-6) << threads;

        SubstratesSet substrates(2, {2.0f, 7.0f}, 1, {2.0f}, 1.0f);
        lattice->setCell(1, 0, 0, std::make_unique<Environment>(defaults, substrates, 1.0f));
        step(*lattice, parameters);
        const std::vector<float>& middle = lattice->getCell(1, 0, 0)->getSubstrates().nsConcentration;
        EXPECT_NEAR(middle[0], 2.0f, 1e-6) << threads;
        // Nothing upstream carries the second substrate.
        EXPECT_NEAR(middle[1], 7.0f, 1e-6) << threads;
        EXPECT_NEAR(lattice->getCell(1, 0, 0)->getSubstrates().ssConcentration[0], 1.25f, 1e-6) << threads;
        EXPECT_NEAR(lattice->getCell(2, 0, 0)->getSubstrates().nsConcentration[0], 2.75f, 1e-6) << threads;
        EXPECT_NEAR(lattice->getCell(2, 0, 0)->getSubstrates().ssConcentration[0], 2.0f, 1e-6) << threads;
    }
}

TEST(LatticeStep, OpposingFlowComponentsCannotTakeMoreThanACellHolds) {
    // 0.6 along x and -0.6 along y ask for 1.2 of the content; every way out
    // counts, so the flow is scaled to give away exactly everything.
    auto lattice = makeLattice(defaults, 1, 1, 1, 2);
    PopulationGenome genome = simpleGenome();
    addPopulation(*lattice, 0, 0, 0, genome, movingTraits(1, 0), 100);
    LatticeStepParameters parameters;
    parameters.flowX = 0.6f;
    parameters.flowY = -0.6f;
    parameters.nsInflow = {0};
    step(*lattice, parameters);
    EXPECT_NEAR(lattice->getCell(0, 0, 0)->getSubstrates().nsConcentration[0], 0.0f, 1e-6);
    EXPECT_GE(lattice->getCell(0, 0, 0)->getSubstrates().ssConcentration[0], -1e-6f);
    EXPECT_EQ(sizeIn(*lattice, 0, 0, 0, genome), 0);
}

TEST(LatticeStep, PopulationsOfTenOrFewerDieAfterTransport) {
    struct Case {
        double size;
        double after;
    };
    for (const Case& c : std::vector<Case>{{10.0, 0.0}, {10.001, 10.001}, {1e6, 1e6}}) {
        auto lattice = makeLattice(defaults, 1, 1, 1, 3);
        PopulationGenome genome = simpleGenome();
        addPopulation(*lattice, 0, 0, 0, genome, movingTraits(0, 0), c.size);
        step(*lattice, {});
        EXPECT_DOUBLE_EQ(sizeIn(*lattice, 0, 0, 0, genome), c.after) << c.size;
    }
}

// Everything is computed from the state at the start of the step: a mirror
// image of the lattice gives the mirror image of the result, whichever cell
// is visited first.
TEST(LatticeStep, ResultDoesNotDependOnTheOrderOfCells) {
    struct Case {
        uint64_t home;
        float flowX;
        double diffusion;
        std::vector<double> sizes;
    };
    const std::vector<Case> cases{
        {0, 0.5f, 0, {500, 500, 0}},
        {2, -0.5f, 0, {0, 500, 500}},
        // From the middle cell 100 organisms reach each neighbour.
        {1, 0, 0.1, {100, 800, 100}},
    };
    for (const Case& c : cases) {
        auto lattice = makeLattice(defaults, 3, 1, 1, 1);
        PopulationGenome genome = simpleGenome();
        // The population lives in one cell only; its neighbours do not know it yet.
        addPopulation(*lattice, c.home, 0, 0, genome, movingTraits(1, 0), 1000);
        LatticeStepParameters parameters;
        parameters.flowX = c.flowX;
        parameters.diffusionRate = c.diffusion;
        parameters.nsInflow = {1};
        step(*lattice, parameters);
        for (uint64_t x = 0; x < 3; ++x) EXPECT_NEAR(sizeIn(*lattice, x, 0, 0, genome), c.sizes[x], 1e-9) << c.home << x;
    }

    // Substrates: a peak in the middle spreads evenly to both sides.
    auto lattice = makeLattice(defaults, 3, 1, 1, 1);
    setConcentrations(*lattice, {0, 1, 0}, {0, 1, 0});
    LatticeStepParameters parameters;
    parameters.diffusionRate = 0.25;
    step(*lattice, parameters);
    EXPECT_EQ(lattice->getCell(0, 0, 0)->getSubstrates().nsConcentration[0],
              lattice->getCell(2, 0, 0)->getSubstrates().nsConcentration[0]);
    EXPECT_FLOAT_EQ(lattice->getCell(0, 0, 0)->getSubstrates().nsConcentration[0], 0.25f);
}

TEST(LatticeStep, BuffersLiveOnlyFromTheLatticeStepToThePostStepAndEveryCellIsRecorded) {
    for (int model : {kGenotypeModel, kSpectraModel}) {
        const ModelParameters parameters = modelType(model);
        auto lattice = makeLattice(parameters, 2, 2, 1, 2);
        for (int iteration = 0; iteration < 2; ++iteration) {
            EXPECT_EQ(lattice->getBuffer(1, 1, 0), nullptr);
            lattice->latticeStep({});
            lattice->setCursor(0, 1, 0);
            ASSERT_NE(lattice->bufferXPlus(), nullptr);
            EXPECT_EQ(lattice->bufferXPlus(), lattice->getBuffer(1, 1, 0));
            EXPECT_EQ(lattice->bufferXMinus(), nullptr);
            EXPECT_EQ(dynamic_cast<SpectraBuffer*>(lattice->bufferXPlus()) != nullptr, model == kSpectraModel);
            CountingRecorder recorder;
            lattice->postStep(recorder);
            EXPECT_EQ(recorder.cells, 4);
            EXPECT_EQ(recorder.spectra, model == kGenotypeModel ? 4 : 0);
        }
    }
}

// A run may end between the lattice step and the post-step (a stop of the
// script): the cells are then let go of with the buffers still held, and no
// cell or buffer may be left behind, whatever the threads.
TEST(LatticeStep, ReleasingTheCellsBetweenStepAndPostStepLeavesNoCellOrBuffer) {
    for (int threads : {1, 3}) {
        const ModelParameters parameters = modelType(kSpectraModel);
        auto lattice = makeLattice(parameters, 3, 2, 1, 2);
        LatticeStepParameters step;
        step.threads = threads;
        lattice->latticeStep(step);
        ASSERT_NE(lattice->getBuffer(2, 1, 0), nullptr);
        lattice->releaseCells(threads);
        for (uint64_t x = 0; x < 3; ++x)
            for (uint64_t y = 0; y < 2; ++y) {
                EXPECT_EQ(lattice->getCell(x, y, 0), nullptr) << threads << " threads";
                EXPECT_EQ(lattice->getBuffer(x, y, 0), nullptr) << threads << " threads";
            }
    }
}

// Before the last swap of a run the lattice gives back what its steps keep
// for the next one. A lattice that steps on afterwards must move exactly as
// one that kept it: two kinds of polymorphic populations spreading by flow,
// diffusion and motility over a plane, on one thread and on three.
TEST(LatticeStep, StepsAfterTheStepStorageIsGivenBackMoveAsIfItWereKept) {
    const auto populate = [](Lattice3D& lattice) {
        const PopulationGenome first = simpleGenome({}, {GeneticSpectrumVector(1, 1.0f, 5, "ch")}, {1, 2}, {0.5f, 0.5f});
        const PopulationGenome second =
            simpleGenome({GeneticSpectrumVector(0, {0.5f, 1.5f}, {0.3f, 0.7f}, 1, "s")}, {}, {1, 3}, {0.2f, 0.8f});
        addPopulation(lattice, 0, 0, 0, first, movingTraits(0.5f, 0.3), 1e6);
        addPopulation(lattice, 3, 1, 0, second, movingTraits(0.4f, 0.2), 2e6);
        addPopulation(lattice, 1, 1, 0, first, movingTraits(0.5f, 0.3), 5e5);
        lattice.getCell(2, 0, 0)->getSubstrates().nsConcentration[0] = 3;
    };
    for (int threads : {1, 3}) {
        auto kept = makeLattice(defaults, 4, 2, 1, 2);
        auto released = makeLattice(defaults, 4, 2, 1, 2);
        populate(*kept);
        populate(*released);
        LatticeStepParameters parameters;
        parameters.flowX = 0.2f;
        parameters.diffusionRate = 0.05;
        parameters.threads = threads;
        for (int iteration = 0; iteration < 5; ++iteration) {
            if (iteration == 2) released->releaseStepStorage();
            step(*kept, parameters);
            step(*released, parameters);
        }
        for (uint64_t flat = 0; flat < kept->cellCount(); ++flat) {
            const auto& one = kept->cellAt(flat)->getCommunity().getPopulations();
            const auto& other = released->cellAt(flat)->getCommunity().getPopulations();
            ASSERT_EQ(one.size(), other.size()) << threads << " threads, cell " << flat;
            EXPECT_EQ(kept->cellAt(flat)->getSubstrates().nsConcentration,
                      released->cellAt(flat)->getSubstrates().nsConcentration);
            for (std::size_t i = 0; i < one.size(); ++i) {
                EXPECT_EQ(one[i]->getSize(), other[i]->getSize()) << threads << " threads, cell " << flat;
                const PopulationGenome& a = one[i]->getGenome();
                const PopulationGenome& b = other[i]->getGenome();
                ASSERT_EQ(a.getID(), b.getID());
                for (int type : {0, 1, 5})
                    for (int g = 0; g < a.getGenesCount(type); ++g) {
                        const auto fa = a.getGene(type, g).getFrequencies();
                        const auto fb = b.getGene(type, g).getFrequencies();
                        EXPECT_EQ(std::vector<float>(fa.begin(), fa.end()), std::vector<float>(fb.begin(), fb.end()))
                            << threads << " threads, cell " << flat << ", type " << type;
                    }
            }
        }
        EXPECT_GT(sizeIn(*kept, 3, 0, 0, simpleGenome({}, {GeneticSpectrumVector(1, 1.0f, 5, "ch")}, {1, 2},
                                                       {0.5f, 0.5f})),
                  0);
    }
}

TEST(LatticeStep, UnsupportedModelTypeStopsTheRunBeforeAnythingMoves) {
    const ModelParameters unsupported = modelType(0);
    auto lattice = makeLattice(unsupported, 2, 1, 1, 1);
    LatticeStepParameters parameters;
    parameters.diffusionRate = 0.1;
    try {
        lattice->latticeStep(parameters);
        FAIL() << "no stop";
    } catch (const ScriptStop& stop) {
        EXPECT_NE(std::string(stop.what()).find("population model type 0"), std::string::npos) << stop.what();
    }
    EXPECT_EQ(lattice->getBuffer(0, 0, 0), nullptr);
    EXPECT_THROW(requireSupportedModelType(0), ScriptStop);
    EXPECT_NO_THROW(requireSupportedModelType(kGenotypeModel));
}

} // namespace
