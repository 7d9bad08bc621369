#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "population/polymorph_population.h"
#include "population/population_genome.h"
#include "space/transport_buffers.h"
#include "space/unfilled_vector.h"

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

// The factor that keeps what leaves a cell in one step within the cell's
// content: 1 unless the shares leaving it add up to more than 1 (`total`).
inline double outflowScale(double total) { return total <= 1 ? 1.0 : 1.0 / total; }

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
    // every population in every neighbour is looked up once, and the allele
    // spectra (or genotypes) as they are during the step of every population
    // that has organisms able to move are copied into one store for the
    // records of its movers. After this the step only reads the transport,
    // so several threads may move cells at once; `threads` is how many the
    // per-cell part of the preparation may use.
    void prepare(Lattice3D& lattice, bool genotypes, int threads);

    // Moves population i of cell `flat` with the scaled flow, diffusion and
    // motility of this population, in the spectra model and in the genotype
    // model. With `toward` 0 this writes what the cell keeps, loses and
    // receives by flow and diffusion into its own buffer, `buffer`; with
    // `toward` a direction 1..6 it writes only the motile organisms the
    // population sends to that neighbour, into the neighbour's buffer, so
    // that every buffer is written by the visit of its own cell. Every buffer
    // of the lattice must be of the kind given here.
    //
    //
    // In the spectra model the organisms of a cell move when the post-step
    // commits it (Lattice3D::moveOrganisms): the records of what arrives
    // go into `arrivals`, not into a buffer, and `buffer` is then always the
    // committed cell's own, which a visit toward it from a neighbour writes
    // as well. Its motile organisms go as scoreCell worked out, so
    // `motility` is read only by the genotype model.
    void moveSpectra(Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow, double diffusion,
                     double motility, SpectraBuffer& buffer, int toward, std::vector<MigrantRecord>* arrivals);
    void moveGenotypes(Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow, double diffusion,
                       double motility, MonoPopBuffer& buffer, int toward);

    // How much the populations of cell `flat` that move by motility are
    // attracted by the cell and by each neighbour, from the substrates as
    // they are once the step's buffers are prepared. Read by every move of
    // the step that follows; each cell writes only its own entries, so cells
    // may be scored on any thread, after the preparation and before moving.
    // In the spectra model (`spectra`) it also works out, once for the step,
    // the organisms each of them sends to every neighbour by motility, with
    // its motility scaled as the moves scale it against `outflowTotal`, the
    // lattice's unscaled share of a cell that leaves it per step.
    void scoreCell(const Lattice3D& lattice, uint64_t flat, double outflowTotal, bool spectra);
    // Positions of the populations of cell `flat` that move by motility, in
    // community order; valid once the cell is scored.
    std::span<const uint32_t> motilePopulations(uint64_t flat) const;
    // Whether motile organisms of population i of cell `flat` reach the
    // neighbour in `toward` (spectra model, the cell scored): only then does
    // a visit of that neighbour write anything for them.
    bool sendsToward(uint64_t flat, int i, int toward) const {
        const uint64_t at = identityOffset_[flat] + static_cast<uint64_t>(i);
        return attractions_[at].scored && motileMoves_[at][toward - 1] > 0;
    }

    // The number of populations of cell `flat` as the step prepared them.
    std::size_t populationCount(uint64_t flat) const {
        return static_cast<std::size_t>(identityOffset_[flat + 1] - identityOffset_[flat]);
    }
    // The motility of population i of cell `flat` this step, as prepared.
    double motility(uint64_t flat, int i) const { return kinds_[identityOffset_[flat] + i]->traits.motility; }

    // Position, in the neighbour of cell `flat` in `direction` (1..6), of the
    // population of the same kind as population i of that cell; -1 if none.
    int match(uint64_t flat, int i, int direction) const {
        if (flat + 1 >= matchOffset_.size() || i < 0 || direction < 1 || direction > kDirections) return -1;
        const uint64_t at = matchOffset_[flat] + static_cast<uint64_t>(i) * kDirections + (direction - 1);
        return at < matchOffset_[flat + 1] ? matches_[at] : -1;
    }

private:
    // Position in the step's store of the genome of population i of cell
    // `flat` (spectra model; SpectraStore::kNone when none of its organisms
    // may move), or of its first genotype, the others following in list
    // order (genotype model).
    uint32_t stored(uint64_t flat, int i) const { return storedAt_[identityOffset_[flat] + static_cast<uint64_t>(i)]; }
    // Whether organisms of a population of this size (or whose largest
    // genotype has it) can move at all this step; only those that can are
    // copied for the records.
    static bool mayMove(double size, float outflow);
    // Whether the commit of population i of cell `flat` reads the organisms
    // that moved by chemotaxis allele value (mergesChemotaxisByValue of its
    // first chemotaxis gene as the step found it; spectra model), so that
    // they are written only then.
    bool readsMovesByValue(uint64_t flat, int i) const;
    // The organisms scored population i of cell `flat` sends to each
    // neighbour by motility (spectra model), into motileMoves_.
    void planMotileMoves(const Lattice3D& lattice, uint64_t flat, int i, double outflowTotal);
    // Copies the genomes of the populations that may move into the step's
    // store of spectra and records where each went.
    void storeSpectra(const Lattice3D& lattice, int threads);
    // The paths organisms take, the same in both models: flow, diffusion,
    // motility. The mover writes what moves along each into the buffers.
    template <class Mover>
    void moveAlongPaths(const Lattice3D& lattice, uint64_t flat, int i, const std::array<float, 3>& flow,
                        double diffusion, Mover& mover, int toward) const;
    static constexpr int kDirections = 6;

    // The integers that say what kind a population is (its GenomeID's,
    // without the text), so that kinds are compared in flat storage.
    struct Identity {
        int32_t trophic, synthesis, n, s, p, i, v, ch;
        bool operator==(const Identity&) const = default;
    };
    // Identities of the populations of every cell, in community order; those
    // of cell c from identityOffset_[c] on. True when they differ from those
    // of the last call (a population came, went or changed its kind, or a
    // cell appeared or vanished), so that the matches must be found again.
    bool collectIdentities(Lattice3D& lattice, int threads);
    // The matching population of every population in every neighbour, from
    // the identities; marks the cells with a population some neighbour lacks.
    void findMatches(Lattice3D& lattice, int threads);
    // The matches of the populations of cell `flat` in its neighbours, and
    // whether a neighbour lacks one of its kinds.
    void matchCell(const Lattice3D& lattice, uint64_t flat);
    // The matches of cell `flat` once it or a neighbour gained counterparts,
    // from those it had: what matchCell would find anew.
    void extendMatches(const Lattice3D& lattice, uint64_t flat);
    // Once counterparts joined the communities (added_ of them per cell),
    // the identities and matches they give, as collectIdentities and
    // findMatches would find them anew, from those of the step.
    void extendIdentities(const Lattice3D& lattice, int threads);
    // Identity, movement state and place of one population at entry `at`.
    void collectOne(uint64_t at, const PolymorphPopulation& population);
    // Position of the identity among the populations of cell `flat`: the
    // hinted position when it matches, else the first that does; -1 if none.
    int findIdentity(uint64_t flat, int hint, const Identity& id) const;

    // A population's size and the share of it that may move, which no
    // movement changes during the step; read once by prepare, at the
    // population's identity, so that every move reads them from one flat
    // list. Its motility is its kind's.
    struct MoverState {
        double size;
        float outflow;
    };
    const MoverState& moverState(uint64_t flat, int j) const { return movers_[identityOffset_[flat] + j]; }

    // Scores of a population's own cell (entry 0) and of its neighbours
    // 1..6, if it moves by motility this step; at its identity. A score is a
    // sum of single-precision concentrations, so it is kept in single
    // precision; a neighbour outside the lattice scores the lowest double.
    // The lists of one entry per population (or per population and
    // direction) are filled by the cells, each its own entries, on the run's
    // threads: they are left unwritten when they grow. Every cell scores all
    // its populations before any is read.
    struct Attraction {
        std::array<float, 7> scores;
        // Bit k for a neighbour k inside the lattice.
        uint8_t inside;
        bool scored;

        double own() const { return scores[0]; }
        double score(int k) const { return (inside >> k) & 1u ? double(scores[k]) : -DBL_MAX; }
        std::array<double, 7> neighbourScores() const {
            std::array<double, 7> all{};
            for (int k = 1; k < 7; ++k) all[k] = score(k);
            return all;
        }
    };
    UnfilledVector<Attraction> attractions_;
    // Spectra model: the organisms a scored population sends by motility to
    // each neighbour 1..6, 0 where none go (whole organisms move, so a
    // nonzero amount is at least 1). Every visit of a neighbour reads them.
    UnfilledVector<std::array<double, 6>> motileMoves_;

    UnfilledVector<Identity> identities_;
    // The populations themselves, as the communities listed them.
    UnfilledVector<const PolymorphPopulation*> populations_;
    UnfilledVector<MoverState> movers_;
    // What each population's kind shares, so that the scores of a step read
    // the kinds without reading the populations again.
    UnfilledVector<const PolymorphPopulation::KindConstants*> kinds_;
    std::vector<uint64_t> identityOffset_;
    // Per cell: 1 where the lattice holds one, as identityOffset_ was made.
    std::vector<uint8_t> present_;
    std::vector<uint64_t> matchOffset_;
    UnfilledVector<int> matches_;
    // Per cell: 1 when a neighbour lacks the kind of one of its populations.
    std::vector<uint8_t> missing_;
    // Per cell: the counterparts it gained in this step's preparation; and
    // identityOffset_ as it was before they came.
    std::vector<uint32_t> added_;
    std::vector<uint64_t> previousOffset_;
    // Per cell: the populations that move by motility, from
    // identityOffset_, and how many there are.
    std::vector<uint32_t> motile_;
    std::vector<uint32_t> motileCount_;
    // Where the genotypes of each cell's moving populations start in the
    // step's store; the end of the store last.
    std::vector<GenotypeStore::Extent> storeShares_;
    // What each thread's genomes took in the step's store of spectra.
    std::vector<SpectraStore::Extent> spectraUsed_;
    // Per population of every cell, at identityOffset_: see stored().
    std::vector<uint32_t> storedAt_;
    // Genotype model: how many genotypes of each population the store holds
    // (0 for one that cannot move).
    std::vector<uint32_t> storedCount_;
    SpectraStore spectra_;
    GenotypeStore genotypes_;
};
