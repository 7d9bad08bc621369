#include "driver/orv_processor.h"

#include "driver/progress_line.h"
#include "core/cell_messages.h"
#include "core/random_generator.h"
#include "core/script_stop.h"
#include "history/history.h"
#include "population/community.h"
#include "population/infected_polymorph_population.h"
#include "population/stochastic_events.h"
#include "space/environment.h"
#include "space/population_model.h"
#include "strategies/strategy_registries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

// How a stochastic probability becomes a period: a draw r fires when
// r % period == 0. A period longer than any draw fires only on a draw of 0;
// it is held in 64 bits so that a tiny probability cannot overflow it.
constexpr double kLongestPeriod = 4611686018427387904.0; // 2^62

int64_t boundedPeriod(double period) { return static_cast<int64_t>(std::min(period, kLongestPeriod)); }

int64_t truncatedPeriod(float probability) { return boundedPeriod(1.0 / static_cast<double>(probability)); }

bool isProbability(float value) { return value >= 0 && value <= 1; }

// Iterations from i on, i included, that a command of `count` iterations
// runs before its next swap, which comes every `period` of them (the command
// after it swaps first).
uint64_t stepsBeforeSwap(uint64_t i, uint64_t period, uint64_t count) {
    const uint64_t next = (i / period + 1) * period;
    return std::min(next, count) - i;
}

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

RandomStream& OrvProcessor3D::commandStream() {
    if (commandStreamStep_ != stepCounter) {
        commandStream_ = RandomStream(seed_.value_or(0), static_cast<uint64_t>(stepCounter), 0, DrawPurpose::Commands);
        commandStreamStep_ = stepCounter;
    }
    return commandStream_;
}

void OrvProcessor3D::gatherCells() {
    // The region is a box: the slot of each of its places is known without
    // a visit of the places before it, so the slots are filled on the run's
    // threads; places without a cell are then dropped, keeping the order.
    std::array<uint64_t, 3> size{};
    for (std::size_t axis = 0; axis < size.size(); ++axis)
        size[axis] = region.end[axis] > region.begin[axis] ? region.end[axis] - region.begin[axis] : 0;
    const int64_t count = static_cast<int64_t>(size[0] * size[1] * size[2]);
    cells_.resize(static_cast<std::size_t>(count));
    const auto fill = [&](int64_t i) {
        const auto place = static_cast<uint64_t>(i);
        const CellCoordinates at{region.begin[0] + place / (size[1] * size[2]),
                                 region.begin[1] + place / size[2] % size[1], region.begin[2] + place % size[2]};
        CellSlot& slot = cells_[static_cast<std::size_t>(i)];
        slot = CellSlot();
        slot.cell = lattice->getCell(at[0], at[1], at[2]);
        slot.flat = lattice->flatIndex(at[0], at[1], at[2]);
        return slot.cell == nullptr;
    };
    bool holes = false;
    if (threads > 1 && count > 1) {
#pragma omp parallel for schedule(static) num_threads(threads) reduction(|| : holes)
        for (int64_t i = 0; i < count; ++i) holes = fill(i) || holes;
    } else {
        for (int64_t i = 0; i < count; ++i) holes = fill(i) || holes;
    }
    if (holes) std::erase_if(cells_, [](const CellSlot& slot) { return slot.cell == nullptr; });
}

template <typename Work>
void OrvProcessor3D::stepEachCell(Work&& work) {
    // A cell's step reads and writes nothing but its own cell: its new
    // populations and events wait in its slot, its draws come from its own
    // streams, and the growth counter it reads is the one it would have in a
    // run that visits the cells one by one.
    const int64_t count = static_cast<int64_t>(cells_.size());
    const int64_t counterBase = growth.growthCounter;
    const uint64_t seed = seed_.value_or(0);
    const uint64_t step = static_cast<uint64_t>(stepCounter);
    // What the growth step leaves in the context after the last cell is
    // what the run goes on with.
    GrowthContext last = growth;
    const auto one = [&](int64_t i) {
        CellSlot& slot = cells_[static_cast<std::size_t>(i)];
        GrowthContext cellGrowth = growth;
        cellGrowth.growthCounter = counterBase + i;
        RandomStream stream(seed, step, slot.flat, DrawPurpose::CellStep);
        RandomGenerator::Binding draws(stream);
        slot.made = &slot.cell->step(stepCounter, cellGrowth);
        work(slot);
        if (i == count - 1) last = cellGrowth;
    };
    if (threads > 1 && count > 1 && cellsStepAlone()) {
        // Each cell's messages and exception are kept; the messages are
        // written in cell order and the first exception rethrown after the
        // messages of the cells before it, as a run on one thread stops at
        // that cell.
        failures_.assign(static_cast<std::size_t>(count), nullptr);
#pragma omp parallel num_threads(threads)
        {
            CellMessages::Collector collector;
#pragma omp for schedule(static)
            for (int64_t i = 0; i < count; ++i) {
                CellSlot& slot = cells_[static_cast<std::size_t>(i)];
                try {
                    one(i);
                } catch (...) {
                    failures_[static_cast<std::size_t>(i)] = std::current_exception();
                }
                std::string warnings = collector.takeWarnings();
                std::string notes = collector.takeNotes();
                if (!warnings.empty() || !notes.empty())
                    slot.held = std::make_unique<HeldMessages>(HeldMessages{std::move(warnings), std::move(notes)});
            }
        }
        for (std::size_t i = 0; i < failures_.size(); ++i)
            if (failures_[i]) {
                for (std::size_t j = 0; j < i; ++j) writeHeldMessages(cells_[j]);
                writeHeldMessages(cells_[i]);
                std::rethrow_exception(failures_[i]);
            }
    } else {
        for (int64_t i = 0; i < count; ++i) one(i);
    }
    growth = last;
    growth.growthCounter = counterBase + count;
}

void OrvProcessor3D::writeHeldMessages(CellSlot& slot) {
    if (!slot.held) return;
    const std::unique_ptr<HeldMessages> held = std::move(slot.held);
    if (!held->notes.empty()) std::cout << held->notes << std::flush;
    if (!held->warnings.empty()) std::cerr << held->warnings << std::flush;
}

bool OrvProcessor3D::cellsStepAlone() const {
    for (const PolymorphPopulation* population : declaredCommunity.getPopulations())
        if (!growsWithinItsCell(population->getTrophicStrategyName(), population->getSynthesisStrategyName()))
            return false;
    return true;
}

void OrvProcessor3D::stepCells() {
    gatherCells();
    stepEachCell([](CellSlot&) {});
    // Messages are written and new populations join the registry in cell order.
    for (CellSlot& slot : cells_) {
        writeHeldMessages(slot);
        registerNewPopulations(*slot.made);
    }
}

void OrvProcessor3D::stepLattice() {
    runParameters.fillLatticeStep(stepParameters_, stepCounter);
    stepParameters_.threads = threads;
    lattice->latticeStep(stepParameters_);
}

void OrvProcessor3D::postStep(uint64_t stepsBeforeSwap) {
    history->expectSteps(stepsBeforeSwap);
    lattice->postStep(*history, threads);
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
        postStep(stepsBeforeSwap(i, period, count));
        progress.advance(i + 1);
        afterIteration(i + 1, count);
    }
}

RandomStream OrvProcessor3D::geneticEventStream(const CellSlot& slot) const {
    return RandomStream(seed_.value_or(0), static_cast<uint64_t>(stepCounter), slot.flat, DrawPurpose::GeneticEvents);
}

void OrvProcessor3D::drawGeneticDecisions(CellSlot& slot, RandomStream& events, int64_t transferPeriod) {
    const RunParameters& p = runParameters;
    // All three decisions are drawn before any event is applied.
    RandomGenerator::Binding draws(events);
    slot.mutation =
        p.mutationProbability != 0 && RandomGenerator::draw() % truncatedPeriod(p.mutationProbability) == 0;
    const int transferDraw = RandomGenerator::draw();
    slot.transfer = p.hgtProbability != 0 && transferDraw % transferPeriod == 0;
    slot.loss = p.geneLossProbability != 0 && RandomGenerator::draw() % truncatedPeriod(p.geneLossProbability) == 0;
}

void OrvProcessor3D::applyGeneticEvents(CellSlot& slot, const ModelContext& context, int64_t transferPeriod) {
    if (!slot.mutation && !slot.transfer && !slot.loss) return;
    const RunParameters& p = runParameters;
    // The stream is where the cell's step left it: past the same decisions.
    RandomStream events = geneticEventStream(slot);
    drawGeneticDecisions(slot, events, transferPeriod);
    RandomGenerator::Binding draws(events);
    const CellCoordinates at = lattice->positionOf(slot.flat);
    if (slot.mutation) mutateAtRandom(at, context);
    if (slot.transfer) transferAtRandom(at, context, p.transferChances());
    if (slot.loss) loseGenesAtRandom(at, context, p.lossChances());
}

void OrvProcessor3D::iterateStochastic(uint64_t count) {
    if (limits_.iterations) count = limits_.iterations(*this, count);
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
        gatherCells();
        // The cells step and draw their decisions independently; the events
        // then change the registry cell by cell, in the order a run on one
        // thread makes them. No cell's step reads the registry or another
        // cell, so stepping them all first changes nothing.
        stepEachCell([&](CellSlot& slot) {
            RandomStream events = geneticEventStream(slot);
            drawGeneticDecisions(slot, events, transferPeriod);
        });
        const ModelContext events = context();
        for (CellSlot& slot : cells_) {
            writeHeldMessages(slot);
            registerNewPopulations(*slot.made);
            applyGeneticEvents(slot, events, transferPeriod);
        }
        stepLattice();
        postStep(stepsBeforeSwap(i, period, count));
        progress.advance(i + 1);
        afterIteration(i + 1, count);
    }
}
