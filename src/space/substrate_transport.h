#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CellBuffer;
class Lattice3D;

// Substrate exchanged by the cell at `flat` with its neighbours in one
// lattice step: advection by the flow of the medium (nonspecific substrates
// flow in across the upwind faces of the lattice at the inflow concentration,
// specific ones do not) and diffusion (a face of the lattice loses towards the
// outside as if the concentration there were 0). Everything in single
// precision; the result replaces the buffer's concentration changes.
// The scratch lists make an instance usable by one thread at a time.
class SubstrateTransport {
public:
    void compute(const Lattice3D& lattice, uint64_t flat, const std::array<float, 3>& flow, float diffusion,
                 const std::vector<float>& nsInflow, CellBuffer& buffer);

private:
    std::vector<float> nsAdvection_, ssAdvection_, nsDiffusion_, ssDiffusion_;
};
