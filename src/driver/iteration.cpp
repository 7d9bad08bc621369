#include "driver/orv_processor.h"

#include "driver/progress_line.h"
#include "core/random_generator.h"
#include "core/script_stop.h"
#include "history/history.h"
#include "population/community.h"
#include "population/infected_polymorph_population.h"
#include "population/stochastic_events.h"
#include "space/environment.h"
#include "space/population_model.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <string>

namespace {

// How a stochastic probability becomes a period: a draw r fires when
// r % period == 0. A period longer than any draw fires only on a draw of 0;
// it is held in 64 bits so that a tiny probability cannot overflow it.
constexpr double kLongestPeriod = 4611686018427387904.0; // 2^62

int64_t boundedPeriod(double period) { return static_cast<int64_t>(std::min(period, kLongestPeriod)); }

int64_t truncatedPeriod(float probability) { return boundedPeriod(1.0 / static_cast<double>(probability)); }

bool isProbability(float value) { return value >= 0 && value <= 1; }

} // namespace

void OrvProcessor3D::afterIteration(uint64_t done, uint64_t count) {
    atBoundary(done < count ? ScriptPosition{currentLine_, done, true} : ScriptPosition{currentLine_ + 1, 0, false},
               true);
}

uint64_t OrvProcessor3D::firstIteration() {
    const uint64_t first = resumedIterations_.value_or(0);
    resumedIterations_.reset();
    return first;
}

uint64_t OrvProcessor3D::swapPeriod() const {
    // The history swaps to disk at least every 1000 and at most every 100
    // iterations, more often for larger lattices.
    const int cells = declarations.sizeX * declarations.sizeY * declarations.sizeZ;
    int period = 10000 / cells;
    if (period < 100) period = 100;
    if (period > 1000) period = 1000;
    return static_cast<uint64_t>(period);
}

void OrvProcessor3D::registerNewPopulations(const std::vector<InfectedPolymorphPopulation*>& newPopulations) {
    Environment* firstCell = lattice->getCell(0, 0, 0);
    for (InfectedPolymorphPopulation* population : newPopulations)
        if (population != nullptr) declaredCommunity.addCopy(population->getSize(), *population, firstCell);
}

void OrvProcessor3D::stepCells() {
    region.forEachCell(*lattice, [this](const CellCoordinates&, Environment& cell) {
        registerNewPopulations(cell.step(stepCounter, growth));
    });
}

void OrvProcessor3D::stepLattice() {
    runParameters.fillLatticeStep(stepParameters_, stepCounter);
    lattice->latticeStep(stepParameters_);
}

void OrvProcessor3D::postStep() {
    lattice->postStep(*history);
    ++stepCounter;
}

void OrvProcessor3D::iterate(uint64_t count) {
    if (limits_.iterations) count = limits_.iterations(*this, count);
    if (count == 0 || !lattice) return;
    requireSupportedModelType(parameters.modelType);
    const uint64_t period = swapPeriod();
    ProgressLine progress("ITERATE", count, !options.quiet);
    for (uint64_t i = firstIteration(); i < count; ++i) {
        if (i % period == 0) {
            progress.hide(); // the swap prints on the console
            swapHistory();
        }
        stepCells();
        stepLattice();
        postStep();
        progress.advance(i + 1);
        afterIteration(i + 1, count);
    }
}

void OrvProcessor3D::drawGeneticEvents(const CellCoordinates& at, const ModelContext& context,
                                       int64_t transferPeriod) {
    const RunParameters& p = runParameters;
    // All three decisions are drawn before any event is applied.
    const bool mutation =
        p.mutationProbability != 0 && RandomGenerator::draw() % truncatedPeriod(p.mutationProbability) == 0;
    const int transferDraw = RandomGenerator::draw();
    const bool transfer = p.hgtProbability != 0 && transferDraw % transferPeriod == 0;
    const bool loss =
        p.geneLossProbability != 0 && RandomGenerator::draw() % truncatedPeriod(p.geneLossProbability) == 0;
    if (mutation) mutateAtRandom(at, context);
    if (transfer) transferAtRandom(at, context, p.transferChances());
    if (loss) loseGenesAtRandom(at, context, p.lossChances());
}

void OrvProcessor3D::iterateStochastic(uint64_t count) {
    if (limits_.iterations) count = limits_.iterations(*this, count);
    // A resumed command has drawn its seed already: the checkpoint holds the
    // generator as it was.
    if (!resumedIterations_) RandomGenerator::reseedFromClock();
    if (count == 0 || !lattice) return;
    requireSupportedModelType(parameters.modelType);
    const float mutationProbability = runParameters.mutationProbability;
    const float hgtProbability = runParameters.hgtProbability;
    const float geneLossProbability = runParameters.geneLossProbability;
    if (mutationProbability > 1 || geneLossProbability > 1)
        throw ScriptStop("MUT_PROBABILITY and GENE_LOSS_PROBABILITY must not exceed 1 (they are " +
                         std::to_string(mutationProbability) + " and " + std::to_string(geneLossProbability) + ")");
    // Below 0 (or not a number) no period can be drawn against; above 1 a
    // transfer simply happens at every draw.
    if (!isProbability(mutationProbability) || !isProbability(geneLossProbability) || !(hgtProbability >= 0))
        throw ScriptStop("MUT_PROBABILITY, HGT_PROBABILITY and GENE_LOSS_PROBABILITY must not be negative (they are " +
                         std::to_string(mutationProbability) + ", " + std::to_string(hgtProbability) + " and " +
                         std::to_string(geneLossProbability) + ")");
    const int64_t transferPeriod =
        hgtProbability == 0 ? -1 : boundedPeriod(std::ceil(1.0 / static_cast<double>(hgtProbability)));
    const uint64_t period = swapPeriod();
    ProgressLine progress("S_ITERATE", count, !options.quiet);
    for (uint64_t i = firstIteration(); i < count; ++i) {
        if (i % period == 0) {
            progress.hide(); // the swap prints on the console
            swapHistory();
        }
        const ModelContext events = context();
        region.forEachCell(*lattice, [&](const CellCoordinates& at, Environment& cell) {
            registerNewPopulations(cell.step(stepCounter, growth));
            drawGeneticEvents(at, events, transferPeriod);
        });
        stepLattice();
        postStep();
        progress.advance(i + 1);
        afterIteration(i + 1, count);
    }
}
