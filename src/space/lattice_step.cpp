// The lattice step and the post-step of Lattice3D.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <omp.h>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/cell_recorder.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/organism_transport.h"
#include "space/population_model.h"
#include "space/spectra_merge.h"
#include "space/substrate_transport.h"
#include "space/transport_buffers.h"

namespace {

// Fraction of its content a cell would give away per step with unscaled
// parameters; every way out counts, whatever its direction.
double outflowTotal(float fx, float fy, float fz, int neighbourCount, double diffusion) {
    const float flow = std::fabs(fx) + std::fabs(fy) + std::fabs(fz);
    return double(flow) + neighbourCount * diffusion;
}

} // namespace

CellBuffer& Lattice3D::prepareBuffer(uint64_t flat) {
    CellBuffer& buffer = populationModel_->prepareBuffer(bufferStore_[flat], *cells_[flat]);
    buffers_[flat] = &buffer;
    return buffer;
}

void Lattice3D::latticeStep(const LatticeStepParameters& parameters) {
    requireSupportedModelType(modelType_);
    const PopulationModel& model = *populationModel_;

    const double diffusion = parameters.diffusionRate;
    const double total =
        outflowTotal(parameters.flowX, parameters.flowY, parameters.flowZ, neighbourCount_, diffusion);
    const double scale = outflowScale(total);
    const std::array<float, 3> flow{static_cast<float>(parameters.flowX * scale),
                                    static_cast<float>(parameters.flowY * scale),
                                    static_cast<float>(parameters.flowZ * scale)};
    const float scaledDiffusion = static_cast<float>(diffusion * scale);

    for (uint64_t a = 0; a < parameters.antiviscosity; ++a) {
        applyWaves(false);
        applyWaves(true);
    }

    const int threads = parameters.threads;
    reserveThreads(threads);
    const bool spectra = !model.movesGenotypes();
    transport_->prepare(*this, !spectra, threads);
    // The post-step's commits move the spectra with these.
    stepParameters_ = parameters;
    stepOutflowTotal_ = total;

    // Each cell's buffer and substrates are made ready by the cell alone;
    // then every cell scores how its motile populations are drawn to its
    // neighbours, which reads the neighbours' substrates as made ready; then
    // every cell fills only its own buffer, reading the others. Within each
    // of these passes cells go in any order and on any thread.
    const int64_t cells = static_cast<int64_t>(cellCount());
    // Once a cell's substrates are ready it takes its place in the flat
    // list the others read them from. A cell that finds its place too small
    // (on the first step) leaves the list to be laid out afresh below.
    std::atomic<bool> untaken{false};
    const auto ready = [&](uint64_t flat) {
        Environment* cell = cells_[flat].get();
        if (cell == nullptr) {
            if (!substrates_.takeNone(flat)) untaken.store(true, std::memory_order_relaxed);
            return;
        }
        prepareBuffer(flat);
        for (uint64_t a = 0; a < parameters.antiviscosity; ++a) {
            cell->applyBuffers();
            if (patterns_.hasCycles()) {
                const std::array<uint64_t, 3> at = positionOf(flat);
                applyCycles(at[0], at[1], at[2], parameters.stepCounter);
            }
        }
        if (!substrates_.take(flat, *cell)) untaken.store(true, std::memory_order_relaxed);
    };
    // Room for the most substrates any cell holds, and every cell taken.
    const auto takeAll = [&] {
        std::size_t nsRoom = 0;
        std::size_t ssRoom = 0;
        for (const std::unique_ptr<Environment>& cell : cells_) {
            if (cell == nullptr) continue;
            nsRoom = std::max(nsRoom, cell->getSubstrates().nsConcentration.size());
            ssRoom = std::max(ssRoom, cell->getSubstrates().ssConcentration.size());
        }
        substrates_.layout(cellCount(), nsRoom, ssRoom);
        // No cell holds more than that room, so every one is taken.
        for (uint64_t flat = 0; flat < cellCount(); ++flat) {
            if (cells_[flat] == nullptr) {
                substrates_.takeNone(flat);
            } else {
                substrates_.take(flat, *cells_[flat]);
            }
        }
    };
    if (threads > 1 && cells > 1) {
#pragma omp parallel num_threads(threads)
        {
            SubstrateTransport& substrates = *substrateTransports_[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (int64_t flat = 0; flat < cells; ++flat) ready(static_cast<uint64_t>(flat));
            if (untaken.load(std::memory_order_relaxed)) {
#pragma omp single
                takeAll();
            }
#pragma omp for schedule(static)
            for (int64_t flat = 0; flat < cells; ++flat)
                transport_->scoreCell(*this, static_cast<uint64_t>(flat), total, spectra);
#pragma omp for schedule(static)
            for (int64_t flat = 0; flat < cells; ++flat)
                gatherCell(static_cast<uint64_t>(flat), parameters, flow, scaledDiffusion, total, substrates);
        }
    } else {
        for (int64_t flat = 0; flat < cells; ++flat) ready(static_cast<uint64_t>(flat));
        if (untaken.load(std::memory_order_relaxed)) takeAll();
        for (int64_t flat = 0; flat < cells; ++flat)
            transport_->scoreCell(*this, static_cast<uint64_t>(flat), total, spectra);
        for (int64_t flat = 0; flat < cells; ++flat)
            gatherCell(static_cast<uint64_t>(flat), parameters, flow, scaledDiffusion, total, *substrateTransports_[0]);
    }
}

void Lattice3D::gatherCell(uint64_t flat, const LatticeStepParameters& parameters, const std::array<float, 3>& flow,
                           float scaledDiffusion, double total, SubstrateTransport& substrates) {
    Environment* cell = cells_[flat].get();
    CellBuffer* buffer = buffers_[flat];
    if (cell == nullptr || buffer == nullptr) return;
    const auto exchangeSubstrates = [&] {
        substrates.compute(*this, flat, flow, scaledDiffusion, parameters.nsInflow, *buffer);
    };
    // Spectra move when the post-step commits their cell.
    if (!populationModel_->movesGenotypes()) {
        exchangeSubstrates();
        return;
    }
    visitMoves(flat, parameters, total, *buffer, nullptr, exchangeSubstrates);
}

void Lattice3D::moveOrganisms(uint64_t flat, std::vector<MigrantRecord>& records) {
    CellBuffer* buffer = buffers_[flat];
    if (cells_[flat] == nullptr || buffer == nullptr) return;
    visitMoves(flat, stepParameters_, stepOutflowTotal_, *buffer, &records, [] {});
}

template <class Between>
void Lattice3D::visitMoves(uint64_t flat, const LatticeStepParameters& parameters, double total, CellBuffer& buffer,
                           std::vector<MigrantRecord>* arrivals, const Between& between) {
    const PopulationModel& model = *populationModel_;

    // Population i of cell `from` moving with its own flow, diffusion and
    // motility; with `toward` a direction, only its motile organisms going
    // that way.
    const auto moveOne = [&](uint64_t from, int i, CellBuffer& fromBuffer, int toward) {
        const double motility = transport_->motility(from, i);
        const double populationScale = outflowScale(motility + total);
        const std::array<float, 3> populationFlow{static_cast<float>(parameters.flowX * populationScale),
                                                  static_cast<float>(parameters.flowY * populationScale),
                                                  static_cast<float>(parameters.flowZ * populationScale)};
        model.movePopulation(*transport_, *this, from, i, populationFlow, parameters.diffusionRate * populationScale,
                             motility * populationScale, fromBuffer, toward, arrivals);
    };
    const auto move = [&](uint64_t from, CellBuffer& fromBuffer, int toward) {
        // No population joins a community between the preparation and here.
        const std::size_t populations = transport_->populationCount(from);
        if (toward != 0) {
            // Spectra move towards a neighbour only when some of their
            // organisms reach it: the amounts worked out with the scores
            // tell without a look at the population.
            const bool spectra = !model.movesGenotypes();
            for (const uint32_t i : transport_->motilePopulations(from)) {
                if (spectra && !transport_->sendsToward(from, static_cast<int>(i), toward)) continue;
                moveOne(from, static_cast<int>(i), fromBuffer, toward);
            }
            return;
        }
        for (std::size_t i = 0; i < populations; ++i) moveOne(from, static_cast<int>(i), fromBuffer, toward);
    };
    // Motile organisms of the neighbour in `direction` that head for this
    // cell. Spectra write only into the buffer of the cell being committed
    // (the neighbour's may be gone by then); genotypes into the neighbour's.
    const auto motileFrom = [&](int direction) {
        const int toward = direction % 2 == 1 ? direction + 1 : direction - 1;
        if (toward > neighbourCount_) return;
        const int64_t at = neighbourOf(flat, direction);
        if (at < 0) return;
        const uint64_t from = static_cast<uint64_t>(at);
        if (cells_[from] == nullptr) return;
        if (!model.movesGenotypes()) {
            move(from, buffer, toward);
        } else if (buffers_[from] != nullptr) {
            move(from, *buffers_[from], toward);
        }
    };

    // Records of a cell come in the order of a visit of the cells in flat
    // order: the motile organisms of the neighbours before it (x-1, y-1,
    // z-1), the cell's own exchanges, then those of the neighbours after it
    // (z+1, y+1, x+1). Merges add them up in that order.
    for (int direction : {1, 3, 5}) motileFrom(direction);
    between();
    move(flat, buffer, 0);
    for (int direction : {6, 4, 2}) motileFrom(direction);
}

void Lattice3D::commitCell(uint64_t flat, Environment& cell, CellBuffer& buffer, SpectraMergeScratch& scratch) {
    std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    const std::span<const float> nsDelta = std::as_const(buffer).nsDelta();
    const std::span<const float> ssDelta = std::as_const(buffer).ssDelta();
    for (std::size_t k = 0; k < ns.size() && k < nsDelta.size(); ++k) ns[k] += nsDelta[k];
    for (std::size_t k = 0; k < ss.size() && k < ssDelta.size(); ++k) ss[k] += ssDelta[k];

    // The populations are fetched while the organisms move.
    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    prefetchPopulations(populations);

    // The cell's organisms move now: what leaves is written into its
    // buffer and the records of what arrived, sorted by slot once for all
    // its populations, go to the merges.
    if (!populationModel_->movesGenotypes()) {
        scratch.arrivals.clear();
        moveOrganisms(flat, scratch.arrivals);
        const auto& spectra = static_cast<const SpectraBuffer&>(buffer);
        spectra.sortIncoming(scratch.arrivals, scratch.records, scratch.recordStarts);
    }
    // Read at the end of each population's commit.
    for (const PolymorphPopulation* population : populations) population->prefetchTaken();

    for (std::size_t index = 0; index < populations.size(); ++index) {
        PolymorphPopulation& population = *populations[index];
        const double size =
            populationModel_->commitPopulation(population, static_cast<int>(index), buffer, scratch);
        if (size <= kExtinctionSize) {
            population.setSize(0);
            // Only the genotype model holds genotypes; asking for the list
            // would make an empty one for every population that dies.
            if (!std::as_const(population).getGenotypes().empty())
                for (Genotype& genotype : population.getGenotypes()) genotype.size = 0;
        } else {
            population.setSize(size);
        }
        if (population.isReleased()) population.consumeOwnProducts();
    }
}

void Lattice3D::postStep(CellRecorder& recorder, int threads) {
    reserveThreads(threads);
    // Committing and recording a cell touches that cell, its buffer and its
    // own record only: cells go in any order and on any thread.
    const auto one = [&](uint64_t flat, SpectraMergeScratch& scratch) {
        Environment* cell = cells_[flat].get();
        if (cell == nullptr) return;
        if (CellBuffer* buffer = buffers_[flat]) {
            commitCell(flat, *cell, *buffer, scratch);
            buffer->release();
            buffers_[flat] = nullptr;
        }
        const std::array<uint64_t, 3> at = positionOf(flat);
        recorder.recordCell(at[0], at[1], at[2], *cell);
    };
    const int64_t cells = static_cast<int64_t>(cellCount());
    if (threads > 1 && cells > 1) {
#pragma omp parallel num_threads(threads)
        {
            SpectraMergeScratch& scratch = *mergeScratch_[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
            for (int64_t flat = 0; flat < cells; ++flat) one(static_cast<uint64_t>(flat), scratch);
        }
    } else {
        for (int64_t flat = 0; flat < cells; ++flat) one(static_cast<uint64_t>(flat), *mergeScratch_[0]);
    }

    // The spectra add up over the whole lattice, in cell order.
    // Without a model (an unsupported type, which no lattice step accepts)
    // the spectra are recorded as for genotypes.
    const bool recordSpectra = populationModel_ == nullptr || populationModel_->recordsSpectra();
    if (recordSpectra) recorder.recordLatticeSpectra(*this, threads);
}
