#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "population/population_genome.h"
#include "space/transport_buffers.h"

class Environment;
class Lattice3D;
class PolymorphPopulation;

// How attractive a cell is to a population: the nonspecific substrates it has
// N genes for, plus or minus the specific substrates of its S genes depending
// on its trophic strategy (inhibitory strategies are repelled; the
// semi-inhibitory one is attracted by its first SIS_ACT S genes and repelled
// by those up to SIS_INH, by position in its S-gene list, both numbers taken
// from the population's parameters).
double attractantScore(const PolymorphPopulation& population, const Environment& cell);

// Organisms moving between neighbouring cells during a lattice step: carried
// by the flow of the medium, by diffusion, and by motility towards more
// attractive cells. Movements are written into the transport buffers of the
// cells concerned; nothing changes in the cells until the post-step.
class OrganismTransport {
public:
    OrganismTransport();
    ~OrganismTransport();
    OrganismTransport(const OrganismTransport&) = delete;
    OrganismTransport& operator=(const OrganismTransport&) = delete;

    // Before any movement of a step: every population present in a cell when
    // the step starts gets a counterpart of size 0 in each neighbour lacking
    // one, so that every cell sees its neighbours' organisms whatever the
    // order in which cells are visited; then the matching population of
    // every population in every neighbour is looked up once.
    void prepare(Lattice3D& lattice);

    // Moves population i of the lattice's cursor cell with the scaled flow,
    // diffusion and motility of this population, in the spectra model and in
    // the genotype model. Every buffer of the lattice must be of the kind
    // given here.
    void moveSpectra(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion, double motility,
                     SpectraBuffer& buffer);
    void moveGenotypes(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion,
                       double motility, MonoPopBuffer& buffer);

    // Position, in the neighbour of cell `flat` in `direction` (1..6), of the
    // population of the same kind as population i of that cell; -1 if none.
    int match(uint64_t flat, int i, int direction) const;

private:
    struct Snapshot {
        std::unique_ptr<PopulationGenome> genome;
        uint64_t step = 0;
    };

    // The genome of population i of cell `flat` as it is during this step,
    // pointed at by every record of its organisms. The copy is made once per
    // step, into storage kept from the step before.
    const PopulationGenome* snapshot(uint64_t flat, int i, const PolymorphPopulation& population);
    // Position in the step's genotype store of the first genotype of
    // population i of cell `flat`; its genotypes follow in list order.
    uint32_t genotypeSnapshot(uint64_t flat, int i, const PolymorphPopulation& population);
    // Keeps every genome copy with its population when the populations of
    // the lattice have changed places in the identity lists since the last
    // step, and lets go of the copies the last step did not make.
    void realignSnapshots(uint64_t cellCount);
    // The paths organisms take, the same in both models: flow, diffusion,
    // motility. The mover writes what moves along each into the buffers.
    template <class Mover>
    void moveAlongPaths(Lattice3D& lattice, int i, const std::array<float, 3>& flow, double diffusion, Mover& mover);
    // Scores of the cursor's neighbours 1..neighbourCount for the population.
    void scoreNeighbours(const Lattice3D& lattice, const PolymorphPopulation& population);

    // The integers that say what kind a population is (its GenomeID's,
    // without the text), so that kinds are compared in flat storage.
    struct Identity {
        int32_t trophic, synthesis, n, s, p, i, v, ch;
        bool operator==(const Identity&) const = default;
    };
    // Identities of the populations of every cell, in community order; those
    // of cell c from identityOffset_[c] on.
    void collectIdentities(Lattice3D& lattice);
    // Position of the identity among the populations of cell `flat`: the
    // hinted position when it matches, else the first that does; -1 if none.
    int findIdentity(uint64_t flat, int hint, const Identity& id) const;

    // What the flow and diffusion out of a population read, which no
    // movement changes during the step; at the population's identity.
    struct MoverState {
        double size;
        float outflow;
    };
    const MoverState& moverState(uint64_t flat, int j) const { return movers_[identityOffset_[flat] + j]; }

    std::vector<Identity> identities_;
    std::vector<MoverState> movers_;
    std::vector<uint64_t> identityOffset_;
    // identityOffset_ as the step before left it.
    std::vector<uint64_t> previousOffsets_;
    std::vector<uint64_t> matchOffset_;
    std::vector<int> matches_;
    // Per population of every cell, at matchOffset_ / kDirections + i.
    std::vector<Snapshot> snapshots_;
    // Storage for realigning snapshots_, kept empty between steps.
    std::vector<Snapshot> realignedSnapshots_;
    struct GenotypeSnapshot {
        uint32_t first = 0;
        uint64_t step = 0;
    };
    // Per population of every cell, at matchOffset_ / kDirections + i.
    std::vector<GenotypeSnapshot> genotypeSnapshots_;
    GenotypeStore genotypes_;
    uint64_t step_ = 0;
    // Attractant of neighbours 1..6 (entry 0 unused) and the weights they get.
    std::array<double, 7> scores_{};
    std::array<double, 7> weights_{};
};
