#include "space/organism_transport.h"

#include <cfloat>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>

#include <omp.h>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/population_model.h"
#include "space/spectra_merge.h"
#include "space/transport_buffers.h"

namespace {

constexpr int kChemotaxisType = 5;

// Directions along an axis (0 x, 1 y, 2 z).
int minusDirection(int axis) { return 2 * axis + 1; }
int plusDirection(int axis) { return 2 * axis + 2; }

// Position of the population with the given identity in the community: the
// hinted position when it matches, else the first that does; -1 if none.
int findSameKind(const Community& community, int hint, const GenomeID& id) {
    const std::vector<PolymorphPopulation*>& populations = community.getPopulations();
    if (hint >= 0 && static_cast<std::size_t>(hint) < populations.size() && populations[hint]->getGenome().getID() == id)
        return hint;
    for (std::size_t k = 0; k < populations.size(); ++k) {
        if (populations[k]->getGenome().getID() == id) return static_cast<int>(k);
    }
    return -1;
}

// Share of the motile organisms that goes to each more attractive neighbour:
// weight(k) / total, where the staying organisms weigh `threshold`. Only
// neighbours scoring above the threshold take part. Scores are taken
// relative to a negative threshold, so that the shares stay between 0 and 1
// when a repelling substrate makes the cell's own score negative. Returns the
// total (0 when no neighbour takes part).
double chemotaxisWeights(double threshold, const std::array<double, 7>& scores, int neighbourCount,
                         std::array<double, 7>& weights) {
    const double shift = threshold < 0 ? threshold : 0.0;
    double total = threshold - shift;
    bool any = false;
    for (int k = 1; k <= neighbourCount; ++k) {
        weights[k] = 0;
        if (scores[k] > threshold) {
            weights[k] = scores[k] - shift;
            total += weights[k];
            any = true;
        }
    }
    return any && total > 0 ? total : 0.0;
}

// Powers and shares of the chemotaxis trait are taken in single precision.
float chemotaxisCost(float power, float base) {
    const float strength = std::pow(base, power);
    return strength / (1.0f + strength);
}

} // namespace

namespace {

// Which substrates draw a population and which repel it, read once from the
// population and then applied to a cell and its neighbours.
class Attractants {
public:
    explicit Attractants(const PolymorphPopulation::KindConstants& kind)
        : nGenes_(kind.nGeneNumbers), sGenes_(kind.sGeneNumbers) {
        const int count = static_cast<int>(sGenes_.size());
        switch (kind.specificPull) {
        case PolymorphPopulation::SpecificPull::Repels:
            repelFrom_ = 0;
            repelTo_ = count;
            break;
        case PolymorphPopulation::SpecificPull::Mixed: {
            const SemiInhibitoryParameters& limits = kind.parameters->semiInhibitory;
            attractTo_ = std::min(limits.activators, count);
            repelFrom_ = std::max(limits.activators, 0);
            repelTo_ = std::min(limits.inhibitors, count);
            break;
        }
        case PolymorphPopulation::SpecificPull::Attracts:
            attractTo_ = count;
            break;
        }
    }
    explicit Attractants(const PolymorphPopulation& population) : Attractants(population.getKindConstants()) {}

    float score(const Environment& cell) const {
        return score(cell.getSubstrates().nsConcentration, cell.getSubstrates().ssConcentration);
    }
    // Summed in single precision, as the concentrations are.
    float score(std::span<const float> ns, std::span<const float> ss) const {
        auto at = [](std::span<const float> list, int k) {
            return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[k] : 0.0f;
        };
        float score = 0;
        for (int n : nGenes_) score += at(ns, n);
        for (int k = 0; k < attractTo_; ++k) score += at(ss, sGenes_[k]);
        for (int k = repelFrom_; k < repelTo_; ++k) score -= at(ss, sGenes_[k]);
        return score;
    }

private:
    const std::vector<int>& nGenes_;
    const std::vector<int>& sGenes_;
    // S genes at positions below attractTo_ attract; those from repelFrom_
    // up to repelTo_ repel.
    int attractTo_ = 0;
    int repelFrom_ = 0;
    int repelTo_ = 0;
};

} // namespace

double attractantScore(const PolymorphPopulation& population, const Environment& cell) {
    return Attractants(population).score(cell);
}

bool OrganismTransport::mayMove(double size, float outflow) {
    // Every amount that moves is a share of at most one of the mobile
    // organisms (flow, diffusion and motility are scaled so that their
    // shares stay within one), and only whole organisms move. The margin
    // covers the rounding of the shares.
    return double(outflow) * size >= 0.5;
}

OrganismTransport::OrganismTransport() = default;
OrganismTransport::~OrganismTransport() = default;

namespace {

// Runs one(flat) for every cell, on `threads` threads when there are more
// than one.
template <class PerCell>
void forEachCell(uint64_t cellCount, int threads, const PerCell& one) {
    const int64_t cells = static_cast<int64_t>(cellCount);
    if (threads > 1 && cells > 1) {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t flat = 0; flat < cells; ++flat) one(static_cast<uint64_t>(flat));
    } else {
        for (int64_t flat = 0; flat < cells; ++flat) one(static_cast<uint64_t>(flat));
    }
}

} // namespace

bool OrganismTransport::collectIdentities(Lattice3D& lattice, int threads) {
    // Each cell's share of the lists starts where the populations of the
    // cells before it end; the cells then fill their shares at once. While
    // the shares stay where they were, each cell compares what it finds with
    // what its share held, so that a step whose kinds are those of the step
    // before keeps the matches it had.
    const uint64_t cellCount = lattice.cellCount();
    bool moved = identityOffset_.size() != cellCount + 1;
    identityOffset_.resize(cellCount + 1);
    present_.resize(cellCount);
    uint64_t total = 0;
    for (uint64_t c = 0; c < cellCount; ++c) {
        const Environment* cell = lattice.cellAt(c);
        const uint8_t present = cell != nullptr ? 1 : 0;
        if (identityOffset_[c] != total || present_[c] != present) moved = true;
        identityOffset_[c] = total;
        present_[c] = present;
        if (cell != nullptr) total += cell->getCommunity().getPopulations().size();
    }
    if (identityOffset_[cellCount] != total) moved = true;
    identityOffset_[cellCount] = total;
    identities_.resize(total);
    movers_.resize(total);
    kinds_.resize(total);
    populations_.resize(total);
    std::atomic<bool> changed{moved};
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        const Environment* cell = lattice.cellAt(flat);
        if (cell == nullptr) return;
        uint64_t at = identityOffset_[flat];
        bool differs = false;
        prefetchPopulations(cell->getCommunity().getPopulations());
        for (const PolymorphPopulation* population : cell->getCommunity().getPopulations()) {
            Identity before{};
            if (!moved) before = identities_[at];
            collectOne(at, *population);
            if (!moved && !(identities_[at] == before)) differs = true;
            ++at;
        }
        if (differs) changed.store(true, std::memory_order_relaxed);
    });
    return changed.load(std::memory_order_relaxed);
}

void OrganismTransport::collectOne(uint64_t at, const PolymorphPopulation& population) {
    populations_[at] = &population;
    kinds_[at] = &population.getKindConstants();
    movers_[at] = MoverState{population.getSize(), population.getOutflowCoefficient()};
    const GenomeID& id = population.getGenome().getID();
    identities_[at] = Identity{id.trophicStrategyId, id.synthesisStrategyId, id.nMask, id.sMask,
                               id.pMask,           id.iMask,               id.vMask, id.chMask};
}

int OrganismTransport::findIdentity(uint64_t flat, int hint, const Identity& id) const {
    const uint64_t begin = identityOffset_[flat];
    const uint64_t count = identityOffset_[flat + 1] - begin;
    if (hint >= 0 && static_cast<uint64_t>(hint) < count && identities_[begin + hint] == id) return hint;
    for (uint64_t k = 0; k < count; ++k) {
        if (identities_[begin + k] == id) return static_cast<int>(k);
    }
    return -1;
}


void OrganismTransport::findMatches(Lattice3D& lattice, int threads) {
    const uint64_t cellCount = lattice.cellCount();
    matchOffset_.resize(cellCount + 1);
    for (uint64_t c = 0; c <= cellCount; ++c) matchOffset_[c] = identityOffset_[c] * kDirections;
    // Each cell clears its own share of the matches, on its own thread.
    matches_.resize(identityOffset_[cellCount] * kDirections);
    missing_.resize(cellCount);
    forEachCell(cellCount, threads, [&](uint64_t flat) { matchCell(lattice, flat); });
}

void OrganismTransport::matchCell(const Lattice3D& lattice, uint64_t flat) {
    std::fill(matches_.begin() + static_cast<std::ptrdiff_t>(matchOffset_[flat]),
              matches_.begin() + static_cast<std::ptrdiff_t>(matchOffset_[flat + 1]), -1);
    missing_[flat] = 0;
    if (lattice.cellAt(flat) == nullptr) return;
    const uint64_t count = identityOffset_[flat + 1] - identityOffset_[flat];
    for (int direction = 1; direction <= kDirections; ++direction) {
        const int64_t at = lattice.neighbourOf(flat, direction);
        if (at < 0 || lattice.cellAt(static_cast<uint64_t>(at)) == nullptr) continue;
        for (uint64_t i = 0; i < count; ++i) {
            const int j = findIdentity(static_cast<uint64_t>(at), static_cast<int>(i),
                                       identities_[identityOffset_[flat] + i]);
            matches_[matchOffset_[flat] + i * kDirections + (direction - 1)] = j;
            if (j < 0) missing_[flat] = 1;
        }
    }
}

void OrganismTransport::extendIdentities(const Lattice3D& lattice, int threads) {
    // The counterparts came at the end of their communities, so the entries
    // every cell had keep their order and their values, and so do the
    // matches of a cell unless it or a neighbour gained a kind: each cell's
    // share only moves further on by what the cells before it gained.
    const uint64_t cellCount = lattice.cellCount();
    previousOffset_.assign(identityOffset_.begin(), identityOffset_.end());
    uint64_t shift = 0;
    for (uint64_t c = 0; c < cellCount; ++c) {
        identityOffset_[c] += shift;
        shift += added_[c];
    }
    identityOffset_[cellCount] += shift;
    const uint64_t total = identityOffset_[cellCount];
    identities_.resize(total);
    movers_.resize(total);
    kinds_.resize(total);
    populations_.resize(total);
    matches_.resize(total * kDirections);
    for (uint64_t c = 0; c <= cellCount; ++c) matchOffset_[c] = identityOffset_[c] * kDirections;
    // From the last cell back, so that no share is overwritten before it
    // moved; the cells before the first that gained a kind stay where they are.
    const auto moveBack = [](auto& list, uint64_t from, uint64_t to, uint64_t count) {
        std::copy_backward(list.begin() + static_cast<std::ptrdiff_t>(from),
                           list.begin() + static_cast<std::ptrdiff_t>(from + count),
                           list.begin() + static_cast<std::ptrdiff_t>(to + count));
    };
    for (uint64_t c = cellCount; c-- > 0;) {
        const uint64_t from = previousOffset_[c];
        const uint64_t to = identityOffset_[c];
        if (from == to) break;
        const uint64_t count = previousOffset_[c + 1] - from;
        moveBack(identities_, from, to, count);
        moveBack(movers_, from, to, count);
        moveBack(kinds_, from, to, count);
        moveBack(populations_, from, to, count);
        moveBack(matches_, from * kDirections, to * kDirections, count * kDirections);
    }
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        if (added_[flat] == 0) return;
        const std::vector<PolymorphPopulation*>& populations = lattice.cellAt(flat)->getCommunity().getPopulations();
        const uint64_t had = previousOffset_[flat + 1] - previousOffset_[flat];
        for (uint64_t k = had; k < populations.size(); ++k) collectOne(identityOffset_[flat] + k, *populations[k]);
    });
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        bool gained = added_[flat] != 0;
        for (int direction = 1; direction <= kDirections && !gained; ++direction) {
            const int64_t at = lattice.neighbourOf(flat, direction);
            gained = at >= 0 && added_[static_cast<uint64_t>(at)] != 0;
        }
        if (gained) extendMatches(lattice, flat);
    });
}

void OrganismTransport::extendMatches(const Lattice3D& lattice, uint64_t flat) {
    // A kind the cell had keeps the match it had in every neighbour, unless
    // it had none there: no kind joins a community that holds it, so a
    // neighbour that gained kinds gained none of those it held, and none
    // twice. Only the kinds the cell gained, and those a neighbour that
    // gained lacked, are looked for, as matchCell would look for them.
    const uint64_t begin = identityOffset_[flat];
    const uint64_t count = identityOffset_[flat + 1] - begin;
    const uint64_t had = previousOffset_[flat + 1] - previousOffset_[flat];
    int* const rows = matches_.data() + matchOffset_[flat];
    std::fill(rows + had * kDirections, rows + count * kDirections, -1);
    missing_[flat] = 0;
    if (lattice.cellAt(flat) == nullptr) return;
    for (int direction = 1; direction <= kDirections; ++direction) {
        const int64_t at = lattice.neighbourOf(flat, direction);
        if (at < 0 || lattice.cellAt(static_cast<uint64_t>(at)) == nullptr) continue;
        const bool neighbourGained = added_[static_cast<uint64_t>(at)] != 0;
        for (uint64_t i = 0; i < count; ++i) {
            int& j = rows[i * kDirections + (direction - 1)];
            if (i >= had || (j < 0 && neighbourGained))
                j = findIdentity(static_cast<uint64_t>(at), static_cast<int>(i), identities_[begin + i]);
            if (j < 0) missing_[flat] = 1;
        }
    }
}

void OrganismTransport::prepare(Lattice3D& lattice, bool genotypes, int threads) {
    const uint64_t cellCount = lattice.cellCount();

    // The kinds of every population as the step found them, end to end, and
    // their matching populations in the neighbours.
    if (collectIdentities(lattice, threads)) findMatches(lattice, threads);

    // Counterparts in the neighbours, from the communities as the step found
    // them. A kind the neighbour held at the start is there; one it did not
    // may have been added on the way, which only its community can tell.
    // Counterparts join a community in the order of a visit of the cells in
    // flat order: each cell takes, from its neighbours in flat order and
    // their populations in community order, the kinds it lacks, and changes
    // only its own community, so cells may do this on any thread. The
    // populations are read through the list taken when the step began, since
    // the neighbours' own lists may grow meanwhile.
    std::atomic<bool> added{false};
    added_.resize(cellCount);
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        added_[flat] = 0;
        Environment* cell = lattice.cellAt(flat);
        if (cell == nullptr) return;
        std::array<uint64_t, kDirections> sources{};
        std::array<int, kDirections> towards{};
        int count = 0;
        for (int direction = 1; direction <= kDirections; ++direction) {
            const int64_t at = lattice.neighbourOf(flat, direction);
            if (at < 0 || !missing_[static_cast<uint64_t>(at)]) continue;
            sources[count] = static_cast<uint64_t>(at);
            // The direction in which the neighbour sees this cell.
            towards[count] = direction % 2 == 1 ? direction + 1 : direction - 1;
            ++count;
        }
        if (count == 0) return;
        for (int k = 1; k < count; ++k) {
            for (int m = k; m > 0 && sources[m] < sources[m - 1]; --m) {
                std::swap(sources[m], sources[m - 1]);
                std::swap(towards[m], towards[m - 1]);
            }
        }
        Community& community = cell->getCommunity();
        for (int k = 0; k < count; ++k) {
            const uint64_t from = sources[k];
            const uint64_t begin = identityOffset_[from];
            const int startCount = static_cast<int>(identityOffset_[from + 1] - begin);
            for (int i = 0; i < startCount; ++i) {
                if (matches_[matchOffset_[from] + static_cast<uint64_t>(i) * kDirections + (towards[k] - 1)] >= 0)
                    continue;
                const PolymorphPopulation& population = *populations_[begin + static_cast<uint64_t>(i)];
                if (findSameKind(community, i, population.getGenome().getID()) < 0) {
                    community.addCopy(0, population, cell);
                    ++added_[flat];
                    added.store(true, std::memory_order_relaxed);
                }
            }
        }
    });
    if (added.load(std::memory_order_relaxed)) extendIdentities(lattice, threads);

    // The spectra or genotypes the movers' records point at. The genotypes
    // go into one store in cell order: each cell counts what its moving
    // populations take, the places of the cells' shares follow from those
    // counts in cell order, and each cell then copies its populations into
    // its own share.
    const uint64_t populationCount = identityOffset_[cellCount];
    attractions_.resize(populationCount);
    if (!genotypes) motileMoves_.resize(populationCount);
    motile_.resize(populationCount);
    motileCount_.resize(cellCount);
    storedAt_.resize(populationCount);
    if (!genotypes) {
        storeSpectra(lattice, threads);
        return;
    }

    storeShares_.assign(cellCount + 1, GenotypeStore::Extent{});
    storedCount_.resize(populationCount);
    const auto moving = [&](const PolymorphPopulation& population) {
        double largest = 0;
        for (const Genotype& genotype : population.getGenotypes()) largest = std::max(largest, genotype.size);
        return mayMove(largest, population.getOutflowCoefficient());
    };
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        Environment* cell = lattice.cellAt(flat);
        if (cell == nullptr) return;
        GenotypeStore::Extent& share = storeShares_[flat + 1];
        for (const PolymorphPopulation* population : cell->getCommunity().getPopulations()) {
            if (!moving(*population)) continue;
            for (const Genotype& genotype : population->getGenotypes()) {
                ++share.entries;
                share.values += GenotypeStore::valueCount(genotype);
            }
        }
    });
    for (uint64_t c = 0; c < cellCount; ++c) {
        storeShares_[c + 1].entries += storeShares_[c].entries;
        storeShares_[c + 1].values += storeShares_[c].values;
    }
    genotypes_.resize(storeShares_[cellCount]);
    forEachCell(cellCount, threads, [&](uint64_t flat) {
        Environment* cell = lattice.cellAt(flat);
        if (cell == nullptr) return;
        GenotypeStore::Extent at = storeShares_[flat];
        const std::vector<PolymorphPopulation*>& populations = cell->getCommunity().getPopulations();
        const uint64_t count = identityOffset_[flat + 1] - identityOffset_[flat];
        for (uint64_t i = 0; i < count; ++i) {
            storedAt_[identityOffset_[flat] + i] = static_cast<uint32_t>(at.entries);
            storedCount_[identityOffset_[flat] + i] = 0;
            if (!moving(*populations[i])) continue;
            for (const Genotype& genotype : populations[i]->getGenotypes()) at = genotypes_.put(at, genotype);
            storedCount_[identityOffset_[flat] + i] = static_cast<uint32_t>(populations[i]->getGenotypes().size());
        }
    });
}

void OrganismTransport::storeSpectra(const Lattice3D& lattice, int threads) {
    const uint64_t cellCount = lattice.cellCount();
    // Visits, in cell order, the moving populations of the cells from `begin`
    // to `end` with their genome and their entry of storedAt_; the others are
    // stored nowhere.
    const auto forEachMover = [&](uint64_t begin, uint64_t end, const auto& visit) {
        // The populations lie far apart in memory and each genome is reached
        // through two pointers, so the ones a few places ahead are fetched
        // into the cache while this one is copied: first the population,
        // then, once it is there, its genes. Only those that move are read;
        // in a community with many empty populations the others would only
        // crowd the cache.
        constexpr uint64_t kAhead = 8;
        const uint64_t first = identityOffset_[begin];
        const uint64_t last = identityOffset_[end];
        const auto moves = [this](uint64_t k) { return mayMove(movers_[k].size, movers_[k].outflow); };
        for (uint64_t k = first; k < std::min(last, first + kAhead); ++k)
            if (moves(k)) __builtin_prefetch(populations_[k]);
        for (uint64_t k = first; k < last; ++k) {
            if (k + kAhead < last && moves(k + kAhead)) __builtin_prefetch(populations_[k + kAhead]);
            if (k + kAhead / 2 < last && moves(k + kAhead / 2)) populations_[k + kAhead / 2]->getGenome().prefetchGenes();
            uint32_t& stored = storedAt_[k];
            if (moves(k)) {
                visit(populations_[k]->getGenome(), stored);
            } else {
                stored = SpectraStore::kNone;
            }
        }
    };
    // Each thread takes an equal run of cells, in cell order, and puts their
    // genomes into its own part of the store, each genome read once while it
    // is at hand. A part too small for what its cells hold now (on the first
    // step, or when populations grew) stops taking genomes and only counts
    // them; the store is then laid out afresh from what every thread holds,
    // and every thread puts its genomes again into its new part. Genomes are
    // reached only through storedAt_, so where the parts lie changes no
    // result.
    const bool parallel = threads > 1 && cellCount > 1;
    spectraUsed_.resize(static_cast<std::size_t>(parallel ? threads : 1));
    std::atomic<bool> overflowed{false};
    // Thread t of `team` puts its run of cells' genomes into its part.
    const auto putRun = [&](uint64_t team, uint64_t t) {
        const uint64_t begin = cellCount * t / team;
        const uint64_t end = cellCount * (t + 1) / team;
        bool fits = spectra_.parts() == team;
        const SpectraStore::Extent start = fits ? spectra_.partStart(t) : SpectraStore::Extent{};
        const SpectraStore::Extent limit = fits ? spectra_.partEnd(t) : SpectraStore::Extent{};
        SpectraStore::Extent at = start;
        SpectraStore::Extent rest{};
        forEachMover(begin, end, [&](const PopulationGenome& genome, uint32_t& stored) {
            if (fits) {
                stored = static_cast<uint32_t>(at.entries);
                fits = spectra_.putWithin(at, limit, genome);
                if (fits) return;
            }
            rest += SpectraStore::extentOf(genome);
        });
        if (fits) {
            spectra_.endPart(at);
        } else {
            overflowed.store(true, std::memory_order_relaxed);
        }
        rest += SpectraStore::Extent{at.entries - start.entries, at.genes - start.genes, at.values - start.values};
        spectraUsed_[t] = rest;
    };
    // After a relayout: the same run again, into the new part.
    const auto putRunAgain = [&](uint64_t team, uint64_t t) {
        SpectraStore::Extent at = spectra_.partStart(t);
        forEachMover(cellCount * t / team, cellCount * (t + 1) / team,
                     [&](const PopulationGenome& genome, uint32_t& stored) {
                         stored = static_cast<uint32_t>(at.entries);
                         at = spectra_.put(at, genome);
                     });
        spectra_.endPart(at);
    };
    // One thread enters no parallel region: its barrier would cost a call to
    // the system at every step.
    if (!parallel) {
        putRun(1, 0);
        if (overflowed.load(std::memory_order_relaxed)) {
            spectra_.divide(std::span<const SpectraStore::Extent>(spectraUsed_.data(), 1));
            putRunAgain(1, 0);
        }
        return;
    }
#pragma omp parallel num_threads(threads)
    {
        const auto team = static_cast<uint64_t>(omp_get_num_threads());
        const auto t = static_cast<uint64_t>(omp_get_thread_num());
        putRun(team, t);
#pragma omp barrier
        if (overflowed.load(std::memory_order_relaxed)) {
#pragma omp single
            spectra_.divide(std::span<const SpectraStore::Extent>(spectraUsed_.data(), team));
            putRunAgain(team, t);
        }
    }
}

void OrganismTransport::scoreCell(const Lattice3D& lattice, uint64_t flat, double outflowTotal, bool spectra) {
    const Environment* cell = lattice.cellAt(flat);
    if (cell == nullptr) return;
    motileCount_[flat] = 0;
    // The substrates of the cell (entry 0) and of its neighbours, looked up
    // once for all its populations; no entry for a neighbour outside.
    struct Substrates {
        std::span<const float> ns, ss;
        bool present;
    };
    std::array<Substrates, 7> substrates{};
    bool looked = false;
    // They come from the step's flat list of every cell's substrates.
    const auto lookUp = [&]() {
        const SubstrateSnapshot& all = lattice.substrates();
        substrates[0] = {all.ns(flat), all.ss(flat), true};
        for (int k = 1; k <= lattice.getNeighbourCount(); ++k) {
            const int64_t at = lattice.neighbourOf(flat, k);
            if (at < 0 || !all.holds(static_cast<uint64_t>(at))) continue;
            substrates[k] = {all.ns(static_cast<uint64_t>(at)), all.ss(static_cast<uint64_t>(at)), true};
        }
        looked = true;
    };
    const uint64_t first = identityOffset_[flat];
    for (std::size_t i = 0; i < populationCount(flat); ++i) {
        Attraction& attraction = attractions_[first + i];
        // Without motility, or without one whole mobile organism, nothing
        // moves towards anything. Only the step's flat lists are read, not
        // the populations, whose objects lie all over memory.
        const MoverState& state = movers_[first + i];
        attraction.scored = kinds_[first + i]->traits.motility > 0 && double(state.outflow) * state.size >= 1;
        if (!attraction.scored) continue;
        motile_[first + motileCount_[flat]++] = static_cast<uint32_t>(i);
        if (!looked) lookUp();
        const Attractants attractants(*kinds_[first + i]);
        // Directions beyond the lattice's neighbours score 0.
        attraction.scores = {};
        attraction.scores[0] = attractants.score(substrates[0].ns, substrates[0].ss);
        attraction.inside = 0xff;
        for (int k = 1; k <= lattice.getNeighbourCount(); ++k) {
            if (substrates[k].present)
                attraction.scores[k] = attractants.score(substrates[k].ns, substrates[k].ss);
            else
                attraction.inside = static_cast<uint8_t>(attraction.inside & ~(1u << k));
        }
        if (spectra) planMotileMoves(lattice, flat, static_cast<int>(i), outflowTotal);
    }
}

void OrganismTransport::planMotileMoves(const Lattice3D& lattice, uint64_t flat, int i, double outflowTotal) {
    const uint64_t at = identityOffset_[flat] + static_cast<uint64_t>(i);
    const Attraction& attraction = attractions_[at];
    std::array<double, 6>& moves = motileMoves_[at];
    moves = {};
    // The motility as the moves of the step scale it.
    const double motility = kinds_[at]->traits.motility;
    const double scaled = motility * outflowScale(motility + outflowTotal);
    const MoverState& state = movers_[at];
    const double size = state.size;
    const double mobile = state.outflow;
    const int neighbourCount = lattice.getNeighbourCount();
    std::array<double, 7> weights{};
    const double total = chemotaxisWeights(attraction.own(), attraction.neighbourScores(), neighbourCount, weights);
    for (int k = 1; total > 0 && k <= neighbourCount; ++k) {
        if (weights[k] <= 0) continue;
        const double moving = weights[k] / total * scaled * size * mobile;
        if (moving < 1) continue;
        // Only to a neighbour that holds the population's kind and moves
        // this step.
        const int64_t to = lattice.neighbourOf(flat, k);
        if (to < 0 || match(flat, i, k) < 0 || lattice.bufferAt(static_cast<uint64_t>(to)) == nullptr) continue;
        moves[k - 1] = moving;
    }
}

bool OrganismTransport::readsMovesByValue(uint64_t flat, int i) const {
    if (const uint32_t at = stored(flat, i); at != SpectraStore::kNone)
        return spectra_.genesCount(at, kChemotaxisType) > 0 &&
               mergesChemotaxisByValue(spectra_.values(at, kChemotaxisType, 0).size());
    const PopulationGenome& genome = populations_[identityOffset_[flat] + static_cast<uint64_t>(i)]->getGenome();
    return genome.getGenesCount(kChemotaxisType) > 0 &&
           mergesChemotaxisByValue(genome.getGene(kChemotaxisType, 0).getValues().size());
}

std::span<const uint32_t> OrganismTransport::motilePopulations(uint64_t flat) const {
    return {motile_.data() + identityOffset_[flat], motileCount_[flat]};
}

template <class Mover>
void OrganismTransport::moveAlongPaths(const Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow,
                                       double diffusion, Mover& mover, int toward) const {
    const MoverState& state = moverState(flat, i);
    const double size = state.size;
    const double mobile = state.outflow;
    const int neighbourCount = lattice.getNeighbourCount();

    // Motile organisms head for the neighbours that attract them more than
    // their own cell. Those sent to one neighbour are all that a visit of
    // that neighbour asks for.
    double motilityOut = 0;
    auto motility = [&]() {
        if (mobile * size < 1) return;
        const Attraction& attraction = attractions_[identityOffset_[flat] + static_cast<uint64_t>(i)];
        if (!attraction.scored) return;
        mover.moveByMotility(attraction, motilityOut);
    };
    if (toward != 0) {
        motility();
        return;
    }

    // The neighbour in `direction` and the place there of the population of
    // this one's kind; false if there is none.
    auto source = [&](int direction, uint64_t& at, int& j) {
        const int64_t index = lattice.neighbourOf(flat, direction);
        if (index < 0) return false;
        at = static_cast<uint64_t>(index);
        j = match(flat, i, direction);
        return j >= 0;
    };

    // The medium carries organisms in from the upstream neighbour of every
    // axis with a flow (the x axis is always visited) and carries a share of
    // the cell's own out.
    double flowOut = 0;
    if (std::fabs(flow[0]) + std::fabs(flow[1]) + std::fabs(flow[2]) > 0) {
        for (int axis = 0; axis < 3; ++axis) {
            const float c = flow[axis];
            if (axis > 0 && !(std::fabs(c) > 0)) continue;
            const double share = std::fabs(c);
            uint64_t at = 0;
            int j = -1;
            if (source(c >= 0 ? minusDirection(axis) : plusDirection(axis), at, j))
                mover.arriveWithFlow(at, j, share);
            mover.leaveWithFlow(share, flowOut);
        }
    }

    // Diffusion takes the cell's organisms to every neighbour and brings
    // every neighbour's.
    double diffusionOut = 0;
    if (diffusion > 0) {
        mover.leaveByDiffusion(diffusion, neighbourCount, diffusionOut);
        for (int direction = 1; direction <= neighbourCount; ++direction) {
            uint64_t at = 0;
            int j = -1;
            if (source(direction, at, j)) mover.arriveByDiffusion(at, j, diffusion);
        }
    }

    motility();
    mover.finish(flowOut, diffusionOut, motilityOut);
}

void OrganismTransport::moveSpectra(Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow,
                                    double diffusion, double, SpectraBuffer& buffer, int toward,
                                    std::vector<MigrantRecord>* arrivals) {
    // Whole amounts of the population move; an arriving amount keeps the
    // genome its population had at this step.
    class SpectraMover {
    public:
        SpectraMover(const OrganismTransport& transport, const Lattice3D& lattice, uint64_t flat, int i,
                     SpectraBuffer& buffer, int toward, std::vector<MigrantRecord>* arrivals)
            : transport_(transport), lattice_(lattice), i_(i), buffer_(buffer), toward_(toward),
              arrivals_(arrivals), flat_(flat), size_(transport.moverState(flat, i).size),
              mobile_(transport.moverState(flat, i).outflow) {
            if (toward_ == 0) buffer_.setStore(transport_.spectra_);
        }

        void arriveWithFlow(uint64_t at, int j, double share) {
            const MoverState& from = transport_.moverState(at, j);
            const double arriving = double(from.outflow) * from.size * share;
            if (arriving >= 1) arrive(at, j, arriving);
        }
        void leaveWithFlow(double share, double& out) const {
            const double leaving = size_ * mobile_ * share;
            if (leaving >= 1) out += leaving;
        }
        void leaveByDiffusion(double diffusion, int neighbourCount, double& out) const {
            if (size_ * mobile_ * diffusion >= 1) out = diffusion * neighbourCount * size_ * mobile_;
        }
        void arriveByDiffusion(uint64_t at, int j, double diffusion) {
            const MoverState& from = transport_.moverState(at, j);
            const double arriving = from.size * diffusion * double(from.outflow);
            if (arriving >= 1) arrive(at, j, arriving);
        }
        void moveByMotility(const Attraction&, double& out) {
            // How many go where was worked out when the cell was scored.
            const std::array<double, 6>& moves = transport_.motileMoves_[transport_.identityOffset_[flat_] +
                                                                         static_cast<uint64_t>(i_)];
            if (toward_ == 0) {
                for (const double moving : moves) {
                    if (moving > 0) out += moving;
                }
                if (out >= 1 && readTrait() && mergesChemotaxisByValue(values_.size())) {
                    for (std::size_t v = 0; v < values_.size(); ++v)
                        buffer_.addOutgoingByValue(i_, values_[v], out * frequencies_[v]);
                }
                return;
            }
            // A visit toward a neighbour writes for that neighbour's commit:
            // `buffer_` is then the neighbour's own.
            const double moving = moves[toward_ - 1];
            if (!(moving > 0)) return;
            const uint64_t at = static_cast<uint64_t>(lattice_.neighbourOf(flat_, toward_));
            const int j = transport_.match(flat_, i_, toward_);
            out += moving;
            if (arrivals_ != nullptr)
                appendRecord(*arrivals_, j, transport_.stored(flat_, i_), moving, MigrantRecord::MOTILE);
            // The movers carry the chemotaxis alleles of their population.
            if (transport_.readsMovesByValue(at, j) && readTrait()) {
                for (std::size_t v = 0; v < values_.size(); ++v)
                    buffer_.addIncomingByValue(j, values_[v], moving * frequencies_[v]);
            }
        }
        void finish(double flowOut, double diffusionOut, double motilityOut) {
            buffer_.setChemotaxisOutgoing(i_, motilityOut);
            buffer_.setOutgoing(i_, diffusionOut + flowOut + motilityOut);
        }

    private:
        void arrive(uint64_t at, int j, double amount) {
            if (arrivals_ != nullptr)
                appendRecord(*arrivals_, i_, transport_.stored(at, j), amount, MigrantRecord::CARRIED);
        }
        // The first chemotaxis gene of the moving population into values_
        // and frequencies_, as the step's store holds it (the same values,
        // read from one list rather than through the population); false
        // without one.
        bool readTrait() {
            if (const uint32_t stored = transport_.stored(flat_, i_); stored != SpectraStore::kNone) {
                const SpectraStore& store = transport_.spectra_;
                if (store.genesCount(stored, kChemotaxisType) == 0) return false;
                values_ = store.values(stored, kChemotaxisType, 0);
                frequencies_ = store.frequencies(stored, kChemotaxisType, 0);
                return true;
            }
            const PopulationGenome& genome =
                lattice_.cellAt(flat_)->getCommunity().getPopulations()[static_cast<std::size_t>(i_)]->getGenome();
            if (genome.getGenesCount(kChemotaxisType) == 0) return false;
            values_ = genome.getGene(kChemotaxisType, 0).getValues();
            frequencies_ = genome.getGene(kChemotaxisType, 0).getFrequencies();
            return true;
        }

        const OrganismTransport& transport_;
        const Lattice3D& lattice_;
        const int i_;
        SpectraBuffer& buffer_;
        const int toward_;
        std::vector<MigrantRecord>* const arrivals_;
        std::span<const float> values_;
        std::span<const float> frequencies_;
        const uint64_t flat_;
        const double size_;
        const double mobile_;
    };

    // Motile organisms go to the neighbour in `toward` only when some reach
    // it: most visits of a neighbour end here.
    if (toward != 0 && !sendsToward(flat, i, toward)) return;
    SpectraMover mover(*this, lattice, flat, i, buffer, toward, arrivals);
    moveAlongPaths(lattice, flat, i, flow, diffusion, mover, toward);
}

void OrganismTransport::moveGenotypes(Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow,
                                      double diffusion, double motility, MonoPopBuffer& buffer, int toward) {
    // Genotypes move one by one and take their share of what their
    // population has taken up with them; chemotaxis costs the movers energy
    // in the cell they reach.
    class GenotypeMover {
    public:
        GenotypeMover(const OrganismTransport& transport, const Lattice3D& lattice, uint64_t flat, int i,
                      double motility, MonoPopBuffer& buffer, int toward)
            : transport_(transport), lattice_(lattice), i_(i), motility_(motility), buffer_(buffer), toward_(toward),
              flat_(flat), population_(*lattice.cellAt(flat_)->getCommunity().getPopulations()[i]),
              size_(population_.getSize()), mobile_(population_.getOutflowCoefficient()) {
            if (toward_ == 0) {
                buffer_.setStore(transport_.genotypes_);
                buffer_.setOwnGenotypes(i_, transport_.stored(flat_, i_),
                                        transport_.storedCount_[transport_.identityOffset_[flat_] +
                                                                static_cast<uint64_t>(i_)]);
            }
        }

        void arriveWithFlow(uint64_t at, int j, double share) {
            receive(*lattice_.cellAt(at)->getCommunity().getPopulations()[j], at, j, share);
        }
        void leaveWithFlow(double share, double& out) {
            const GenotypeList& genotypes = population_.getGenotypes();
            for (std::size_t k = 0; k < genotypes.size(); ++k) {
                const double leaving = share * mobile_ * genotypes[k].size;
                if (leaving < 1) continue;
                buffer_.addOutgoingGenotype(i_, stored(k), leaving);
                out += leaving;
            }
        }
        void leaveByDiffusion(double diffusion, int neighbourCount, double& out) {
            const GenotypeList& genotypes = population_.getGenotypes();
            for (std::size_t k = 0; k < genotypes.size(); ++k) {
                if (diffusion * mobile_ * genotypes[k].size < 1) continue;
                const double leaving = diffusion * mobile_ * genotypes[k].size * neighbourCount;
                buffer_.addOutgoingGenotype(i_, stored(k), leaving);
                out += leaving;
            }
        }
        void arriveByDiffusion(uint64_t at, int j, double diffusion) {
            receive(*lattice_.cellAt(at)->getCommunity().getPopulations()[j], at, j, diffusion);
        }
        void moveByMotility(const Attraction& attraction, double& out) {
            const double own = attraction.own();
            const std::array<double, 7> scores = attraction.neighbourScores();
            const int neighbourCount = lattice_.getNeighbourCount();
            std::array<double, 7> weights{};
            const std::vector<double>& nsTaken = population_.getNSTaken();
            const double capacity = population_.getNSCapacity();
            // Energy available for moving, per organism and unit of capacity;
            // none without uptake of the first nonspecific substrate.
            const double budget =
                !nsTaken.empty() && size_ * capacity > 0 ? nsTaken[0] / (size_ * capacity) : 0.0;
            const GenotypeList& genotypes = population_.getGenotypes();
            for (std::size_t g = 0; g < genotypes.size(); ++g) {
                const Genotype& genotype = genotypes[g];
                const std::vector<float>& trait = genotype.alleles[PopulationGenome::groupOfType(kChemotaxisType)];
                if (trait.size() < 2) continue; // no chemotaxis power and base: the genotype does not steer
                const float power = trait[0];
                const float base = trait[1];
                const float share = chemotaxisCost(power, base);
                if (budget <= share) continue;
                const double cost = double(share) * capacity;
                const double threshold = (double(power) + 1) * own;
                const double total = chemotaxisWeights(threshold, scores, neighbourCount, weights);
                for (int k = 1; total > 0 && k <= neighbourCount; ++k) {
                    if (weights[k] <= 0) continue;
                    if (toward_ != 0 && k != toward_) continue;
                    const double moved = motility_ * weights[k] / total * mobile_ * genotype.size;
                    if (moved < 1) continue;
                    const uint64_t at = static_cast<uint64_t>(lattice_.neighbourOf(flat_, k));
                    const int j = transport_.match(flat_, i_, k);
                    // Every buffer of the step is of this model's kind.
                    auto* target = static_cast<MonoPopBuffer*>(lattice_.bufferAt(at));
                    if (j < 0 || target == nullptr) continue;
                    if (toward_ == 0) {
                        buffer_.addOutgoingGenotype(i_, stored(g), moved);
                        out += moved;
                        continue;
                    }
                    target->setStore(transport_.genotypes_);
                    target->addIncomingGenotype(j, stored(g), moved);
                    target->addTakenShare(j, population_, moved);
                    std::vector<double>& energy = target->nsTakenCopies[j];
                    if (energy.empty()) continue;
                    energy[0] -= cost * moved;
                    if (energy[0] < 0) {
                        std::cerr << "Somehow chemotaxis penalty for moving cell is greater than its energy budget! "
                                     "The budget is set to zero\n";
                        energy[0] = 0;
                    }
                }
            }
        }
        // The organisms that left take their share of the uptake with them.
        void finish(double flowOut, double diffusionOut, double motilityOut) {
            const double leaving = diffusionOut + flowOut + motilityOut;
            if (size_ < 1) return;
            auto reduce = [&](const std::vector<double>& taken, std::vector<double>& copy) {
                for (std::size_t k = 0; k < taken.size() && k < copy.size(); ++k)
                    copy[k] -= taken[k] / size_ * leaving;
            };
            if (static_cast<std::size_t>(i_) < buffer_.nsTakenCopies.size()) {
                reduce(population_.getNSTaken(), buffer_.nsTakenCopies[i_]);
                reduce(population_.getSSTaken(), buffer_.ssTakenCopies[i_]);
            }
        }

    private:
        // Genotypes of `from` arriving with the given share of its mobile
        // organisms.
        void receive(const PolymorphPopulation& from, uint64_t at, int j, double share) {
            double moved = 0;
            const GenotypeList& genotypes = from.getGenotypes();
            for (std::size_t k = 0; k < genotypes.size(); ++k) {
                const double arriving = double(from.getOutflowCoefficient()) * genotypes[k].size * share;
                if (arriving < 1) continue;
                buffer_.addIncomingGenotype(i_, transport_.stored(at, j) + static_cast<uint32_t>(k),
                                            arriving);
                moved += arriving;
            }
            buffer_.addTakenShare(i_, from, moved);
        }
        // Store position of genotype k of the moving population.
        uint32_t stored(std::size_t k) const {
            return transport_.stored(flat_, i_) + static_cast<uint32_t>(k);
        }

        const OrganismTransport& transport_;
        const Lattice3D& lattice_;
        const int i_;
        const double motility_;
        MonoPopBuffer& buffer_;
        const int toward_;
        const uint64_t flat_;
        const PolymorphPopulation& population_;
        const double size_;
        const double mobile_;
    };

    GenotypeMover mover(*this, lattice, flat, i, motility, buffer, toward);
    moveAlongPaths(lattice, flat, i, flow, diffusion, mover, toward);
}
