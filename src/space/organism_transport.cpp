#include "space/organism_transport.h"

#include <cfloat>
#include <cmath>
#include <iostream>

#include "core/settings.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/lattice.h"
#include "space/population_model.h"
#include "space/transport_buffers.h"

namespace {

constexpr int kChemotaxisType = 5;
constexpr int kDirections = 6;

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

double attractantScore(const PolymorphPopulation& population, const Environment& cell) {
    const std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    const std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    auto at = [](const std::vector<float>& list, int k) {
        return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[k] : 0.0f;
    };
    float score = 0;
    for (int n : population.getNGeneNumbers()) score += at(ns, n);
    const std::vector<int>& sGenes = population.getSGeneNumbers();
    const std::string& strategy = population.getTrophicStrategyName();
    if (strategy == "INHIBITORY" || strategy == "INH") {
        for (int s : sGenes) score -= at(ss, s);
    } else if (strategy == "SEMI_INHIBITORY" || strategy == "SEMI_INH") {
        const int count = static_cast<int>(sGenes.size());
        for (int k = 0; k < Settings::SIS_ACT && k < count; ++k) score += at(ss, sGenes[k]);
        for (int k = std::max(Settings::SIS_ACT, 0); k < Settings::SIS_INH && k < count; ++k) score -= at(ss, sGenes[k]);
    } else {
        for (int s : sGenes) score += at(ss, s);
    }
    return score;
}

OrganismTransport::OrganismTransport() = default;
OrganismTransport::~OrganismTransport() = default;

void OrganismTransport::prepare(Lattice3D& lattice) {
    ++step_;
    const uint64_t cellCount = lattice.cellCount();
    const std::array<uint64_t, 3> cursor = lattice.getCursor();

    startCounts_.resize(cellCount);
    for (uint64_t c = 0; c < cellCount; ++c) {
        Environment* cell = lattice.cellAt(c);
        startCounts_[c] = cell ? cell->getCommunity().getPopulationCount() : 0;
    }

    // Counterparts in the neighbours, from the communities as the step found them.
    for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
        for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
            for (uint64_t z = 0; z < lattice.getSizeZ(); ++z) {
                lattice.setCursor(x, y, z);
                const uint64_t flat = lattice.cursorIndex();
                Environment* cell = lattice.cellAt(flat);
                if (cell == nullptr) continue;
                for (int i = 0; i < startCounts_[flat]; ++i) {
                    PolymorphPopulation& population = *cell->getCommunity().getPopulations()[i];
                    const GenomeID id = population.getGenome().getID();
                    for (int direction = 1; direction <= kDirections; ++direction) {
                        const int64_t at = lattice.neighbourIndex(direction);
                        Environment* neighbour = at < 0 ? nullptr : lattice.cellAt(static_cast<uint64_t>(at));
                        if (neighbour == nullptr) continue;
                        if (findSameKind(neighbour->getCommunity(), i, id) < 0)
                            neighbour->getCommunity().addCopy(0, population, neighbour);
                    }
                }
            }

    // Matching populations of every population, new ones included.
    matchOffset_.resize(cellCount + 1);
    uint64_t total = 0;
    for (uint64_t c = 0; c < cellCount; ++c) {
        matchOffset_[c] = total;
        Environment* cell = lattice.cellAt(c);
        total += cell ? static_cast<uint64_t>(cell->getCommunity().getPopulationCount()) * kDirections : 0;
    }
    matchOffset_[cellCount] = total;
    matches_.assign(total, -1);
    for (uint64_t x = 0; x < lattice.getSizeX(); ++x)
        for (uint64_t y = 0; y < lattice.getSizeY(); ++y)
            for (uint64_t z = 0; z < lattice.getSizeZ(); ++z) {
                lattice.setCursor(x, y, z);
                const uint64_t flat = lattice.cursorIndex();
                Environment* cell = lattice.cellAt(flat);
                if (cell == nullptr) continue;
                const std::vector<PolymorphPopulation*>& populations = cell->getCommunity().getPopulations();
                for (int direction = 1; direction <= kDirections; ++direction) {
                    const int64_t at = lattice.neighbourIndex(direction);
                    Environment* neighbour = at < 0 ? nullptr : lattice.cellAt(static_cast<uint64_t>(at));
                    if (neighbour == nullptr) continue;
                    for (std::size_t i = 0; i < populations.size(); ++i) {
                        matches_[matchOffset_[flat] + i * kDirections + (direction - 1)] = findSameKind(
                            neighbour->getCommunity(), static_cast<int>(i), populations[i]->getGenome().getID());
                    }
                }
            }

    if (snapshots_.size() < cellCount) snapshots_.resize(cellCount);
    lattice.setCursor(cursor[0], cursor[1], cursor[2]);
}

int OrganismTransport::match(uint64_t flat, int i, int direction) const {
    if (flat + 1 >= matchOffset_.size() || i < 0 || direction < 1 || direction > kDirections) return -1;
    const uint64_t at = matchOffset_[flat] + static_cast<uint64_t>(i) * kDirections + (direction - 1);
    return at < matchOffset_[flat + 1] ? matches_[at] : -1;
}

std::shared_ptr<const PopulationGenome> OrganismTransport::snapshot(uint64_t flat, int i,
                                                                    const PolymorphPopulation& population) {
    if (snapshots_.size() <= flat) snapshots_.resize(flat + 1);
    std::vector<Snapshot>& cell = snapshots_[flat];
    if (cell.size() <= static_cast<std::size_t>(i)) cell.resize(i + 1);
    Snapshot& slot = cell[i];
    if (slot.step != step_) {
        if (slot.genome && slot.genome.use_count() == 1) {
            *slot.genome = population.getGenome(); // last step's records are gone: reuse its storage
        } else {
            slot.genome = std::make_shared<PopulationGenome>(population.getGenome());
        }
        slot.step = step_;
    }
    return slot.genome;
}

void OrganismTransport::scoreNeighbours(const Lattice3D& lattice, const PolymorphPopulation& population) {
    for (int k = 1; k <= lattice.getNeighbourCount(); ++k) {
        const int64_t at = lattice.neighbourIndex(k);
        Environment* neighbour = at < 0 ? nullptr : lattice.cellAt(static_cast<uint64_t>(at));
        scores_[k] = neighbour ? attractantScore(population, *neighbour) : -DBL_MAX;
    }
}

void OrganismTransport::movePopulation(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion,
                                       double motility, CellBuffer& buffer) {
    if (auto* spectra = dynamic_cast<SpectraBuffer*>(&buffer)) {
        moveSpectra(lattice, i, flow, diffusion, motility, *spectra);
    } else if (auto* genotypes = dynamic_cast<MonoPopBuffer*>(&buffer)) {
        moveGenotypes(lattice, i, flow, diffusion, motility, *genotypes);
    }
}

void OrganismTransport::moveSpectra(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion,
                                    double motility, SpectraBuffer& buffer) {
    const uint64_t flat = lattice.cursorIndex();
    Environment& cell = *lattice.cellAt(flat);
    PolymorphPopulation& population = *cell.getCommunity().getPopulations()[i];
    const double size = population.getSize();
    const double mobile = population.getOutflowCoefficient();
    const int neighbourCount = lattice.getNeighbourCount();

    // The source population in the neighbour in `direction`, or null.
    auto source = [&](int direction, uint64_t& at, int& j) -> PolymorphPopulation* {
        const int64_t index = lattice.neighbourIndex(direction);
        if (index < 0) return nullptr;
        at = static_cast<uint64_t>(index);
        j = match(flat, i, direction);
        Environment* neighbour = lattice.cellAt(at);
        return neighbour && j >= 0 ? neighbour->getCommunity().getPopulations()[j] : nullptr;
    };

    double flowOut = 0;
    if (std::fabs(flow[0]) + std::fabs(flow[1]) + std::fabs(flow[2]) > 0) {
        for (int axis = 0; axis < 3; ++axis) {
            const float c = flow[axis];
            if (axis > 0 && !(std::fabs(c) > 0)) continue;
            const double share = std::fabs(c);
            uint64_t at = 0;
            int j = -1;
            if (PolymorphPopulation* from = source(c >= 0 ? minusDirection(axis) : plusDirection(axis), at, j)) {
                const double arriving = double(from->getOutflowCoefficient()) * from->getSize() * share;
                if (arriving >= 1) buffer.addIncomingRecord(i, snapshot(at, j, *from), arriving, MigrantRecord::CARRIED);
            }
            const double leaving = size * mobile * share;
            if (leaving >= 1) flowOut += leaving;
        }
    }

    double diffusionOut = 0;
    if (diffusion > 0) {
        if (size * mobile * diffusion >= 1) diffusionOut = diffusion * neighbourCount * size * mobile;
        for (int direction = 1; direction <= neighbourCount; ++direction) {
            uint64_t at = 0;
            int j = -1;
            if (PolymorphPopulation* from = source(direction, at, j)) {
                const double arriving = from->getSize() * diffusion * double(from->getOutflowCoefficient());
                if (arriving >= 1) buffer.addIncomingRecord(i, snapshot(at, j, *from), arriving, MigrantRecord::CARRIED);
            }
        }
    }

    double motilityOut = 0;
    if (mobile * size >= 1) {
        const double own = attractantScore(population, cell);
        scoreNeighbours(lattice, population);
        const double total = chemotaxisWeights(own, scores_, neighbourCount, weights_);
        const PopulationGenome& genome = population.getGenome();
        const GeneticSpectrumVector* trait =
            genome.getGenesCount(kChemotaxisType) > 0 ? &genome.getGene(kChemotaxisType, 0) : nullptr;
        for (int k = 1; total > 0 && k <= neighbourCount; ++k) {
            if (weights_[k] <= 0) continue;
            const double moving = weights_[k] / total * motility * size * mobile;
            if (moving < 1) continue;
            const uint64_t at = static_cast<uint64_t>(lattice.neighbourIndex(k));
            const int j = match(flat, i, k);
            auto* target = dynamic_cast<SpectraBuffer*>(lattice.bufferAt(at));
            if (j < 0 || target == nullptr) continue;
            target->addIncomingRecord(j, snapshot(flat, i, population), moving, MigrantRecord::MOTILE);
            // The movers carry the chemotaxis alleles of their population.
            if (trait) {
                for (std::size_t v = 0; v < trait->getValues().size(); ++v)
                    target->addIncomingByValue(j, trait->getValues()[v], moving * trait->getFrequencies()[v]);
            }
            motilityOut += moving;
        }
        if (motilityOut >= 1 && trait) {
            for (std::size_t v = 0; v < trait->getValues().size(); ++v)
                buffer.addOutgoingByValue(i, trait->getValues()[v], motilityOut * trait->getFrequencies()[v]);
        }
    }
    buffer.setChemotaxisOutgoing(i, motilityOut);
    buffer.setOutgoing(i, diffusionOut + flowOut + motilityOut);
}

void OrganismTransport::moveGenotypes(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion,
                                      double motility, MonoPopBuffer& buffer) {
    const uint64_t flat = lattice.cursorIndex();
    Environment& cell = *lattice.cellAt(flat);
    PolymorphPopulation& population = *cell.getCommunity().getPopulations()[i];
    const double size = population.getSize();
    const double mobile = population.getOutflowCoefficient();
    const int neighbourCount = lattice.getNeighbourCount();

    auto source = [&](int direction) -> PolymorphPopulation* {
        const int64_t index = lattice.neighbourIndex(direction);
        if (index < 0) return nullptr;
        const int j = match(flat, i, direction);
        Environment* neighbour = lattice.cellAt(static_cast<uint64_t>(index));
        return neighbour && j >= 0 ? neighbour->getCommunity().getPopulations()[j] : nullptr;
    };
    // Genotypes of `from` arriving with the given share of its mobile organisms.
    auto receive = [&](PolymorphPopulation& from, double share) {
        double moved = 0;
        for (const Genotype& genotype : from.getGenotypes()) {
            const double arriving = double(from.getOutflowCoefficient()) * genotype.size * share;
            if (arriving < 1) continue;
            buffer.addIncomingGenotype(i, genotype, arriving);
            moved += arriving;
        }
        buffer.addTakenShare(i, from, moved);
    };

    double flowOut = 0;
    if (std::fabs(flow[0]) + std::fabs(flow[1]) + std::fabs(flow[2]) > 0) {
        for (int axis = 0; axis < 3; ++axis) {
            const float c = flow[axis];
            if (axis > 0 && !(std::fabs(c) > 0)) continue;
            const double share = std::fabs(c);
            if (PolymorphPopulation* from = source(c >= 0 ? minusDirection(axis) : plusDirection(axis)))
                receive(*from, share);
            for (const Genotype& genotype : population.getGenotypes()) {
                const double leaving = share * mobile * genotype.size;
                if (leaving < 1) continue;
                buffer.addOutgoingGenotype(i, genotype, leaving);
                flowOut += leaving;
            }
        }
    }

    double diffusionOut = 0;
    if (diffusion > 0) {
        for (const Genotype& genotype : population.getGenotypes()) {
            if (diffusion * mobile * genotype.size < 1) continue;
            const double leaving = diffusion * mobile * genotype.size * neighbourCount;
            buffer.addOutgoingGenotype(i, genotype, leaving);
            diffusionOut += leaving;
        }
        for (int direction = 1; direction <= neighbourCount; ++direction) {
            if (PolymorphPopulation* from = source(direction)) receive(*from, diffusion);
        }
    }

    double motilityOut = 0;
    if (mobile * size >= 1) {
        const double own = attractantScore(population, cell);
        scoreNeighbours(lattice, population);
        const std::vector<double>& nsTaken = population.getNSTaken();
        const double capacity = population.getNSCapacity();
        // Energy available for moving, per organism and unit of capacity; none
        // without uptake of the first nonspecific substrate.
        const double budget = !nsTaken.empty() && size * capacity > 0 ? nsTaken[0] / (size * capacity) : 0.0;
        for (const Genotype& genotype : population.getGenotypes()) {
            const std::vector<float>& trait = genotype.alleles[PopulationGenome::groupOfType(kChemotaxisType)];
            if (trait.size() < 2) continue; // no chemotaxis power and base: the genotype does not steer
            const float power = trait[0];
            const float base = trait[1];
            const float share = chemotaxisCost(power, base);
            if (budget <= share) continue;
            const double cost = double(share) * capacity;
            const double threshold = (double(power) + 1) * own;
            const double total = chemotaxisWeights(threshold, scores_, neighbourCount, weights_);
            for (int k = 1; total > 0 && k <= neighbourCount; ++k) {
                if (weights_[k] <= 0) continue;
                const double moved = motility * weights_[k] / total * mobile * genotype.size;
                if (moved < 1) continue;
                const uint64_t at = static_cast<uint64_t>(lattice.neighbourIndex(k));
                const int j = match(flat, i, k);
                auto* target = dynamic_cast<MonoPopBuffer*>(lattice.bufferAt(at));
                if (j < 0 || target == nullptr) continue;
                buffer.addOutgoingGenotype(i, genotype, moved);
                motilityOut += moved;
                target->addIncomingGenotype(j, genotype, moved);
                target->addTakenShare(j, population, moved);
                std::vector<double>& energy = target->nsTakenCopies[j];
                if (energy.empty()) continue;
                energy[0] -= cost * moved;
                if (energy[0] < 0) {
                    std::cerr << "Somehow chemotaxis penalty for moving cell is greater than its energy budget! The "
                                 "budget is set to zero\n";
                    energy[0] = 0;
                }
            }
        }
    }

    const double leaving = diffusionOut + flowOut + motilityOut;
    if (size >= 1) {
        auto reduce = [&](const std::vector<double>& taken, std::vector<double>& copy) {
            for (std::size_t k = 0; k < taken.size() && k < copy.size(); ++k) copy[k] -= taken[k] / size * leaving;
        };
        if (static_cast<std::size_t>(i) < buffer.nsTakenCopies.size()) {
            reduce(population.getNSTaken(), buffer.nsTakenCopies[i]);
            reduce(population.getSSTaken(), buffer.ssTakenCopies[i]);
        }
    }
}
