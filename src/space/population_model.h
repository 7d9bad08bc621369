#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/model_parameters.h"

class CellBuffer;
class Environment;
class Lattice3D;
class OrganismTransport;
class PolymorphPopulation;
struct MigrantRecord;
struct SpectraMergeScratch;

// A population of this many organisms or fewer does not survive transport.
inline constexpr double kExtinctionSize = 10;

bool isSupportedModelType(int type);

// Stops the run (ScriptStop) with a message naming the model type when it is
// neither model; called before the first lattice step of an iteration
// command.
void requireSupportedModelType(int modelType);

// How the lattice represents the organisms of its cells while they move: the
// kind of transport buffer a cell gets, how a population's organisms are
// written into the buffers, and how a buffer is committed to a population.
// The lattice holds one, chosen for the model type when it is built; every
// buffer it hands out during a step is of its kind.
class PopulationModel {
public:
    virtual ~PopulationModel() = default;

    // The cell's buffer for this step, reusing the storage kept in `stored`
    // from the previous step.
    virtual CellBuffer& prepareBuffer(std::unique_ptr<CellBuffer>& stored, Environment& cell) = 0;

    // Moves population i of cell `flat` with the scaled flow, diffusion and
    // motility of this population; `buffer` is the cell's. With `toward` a
    // direction, only the motile organisms sent to that neighbour, written
    // into the neighbour's buffer (see OrganismTransport). The spectra
    // model writes the records of arrivals into `arrivals`.
    virtual void movePopulation(OrganismTransport& transport, Lattice3D& lattice, uint64_t flat, int i,
                                const std::array<float, 3>& flow, double diffusion, double motility,
                                CellBuffer& buffer, int toward, std::vector<MigrantRecord>* arrivals) const = 0;

    // Whether movers are recorded by genotype (else by population genome).
    virtual bool movesGenotypes() const = 0;

    // Applies the movements of population i recorded in the cell's buffer
    // and returns the population's size after them (at most
    // kExtinctionSize means the population dies out).
    virtual double commitPopulation(PolymorphPopulation& population, int i, CellBuffer& buffer,
                                    SpectraMergeScratch& scratch) const = 0;

    // Whether the post-step records the genotype spectra of every cell.
    virtual bool recordsSpectra() const = 0;
};

// The model of that type, or null for an unsupported type.
std::unique_ptr<PopulationModel> makePopulationModel(int modelType);
