#include "space/substrate_transport.h"

#include <cmath>
#include <span>

#include "space/lattice.h"
#include "space/transport_buffers.h"

void SubstrateTransport::compute(const Lattice3D& lattice, uint64_t flat, const std::array<float, 3>& flow, float diffusion,
                                 const std::vector<float>& nsInflow, CellBuffer& buffer) {
    // Every substrate is read from the step's flat list of them, which holds
    // the same values as the cells.
    const SubstrateSnapshot& substrates = lattice.substrates();
    const std::span<const float> c = substrates.ns(flat);
    const std::span<const float> s = substrates.ss(flat);
    const float volume = substrates.volume(flat);
    nsAdvection_.assign(c.size(), 0.0f);
    ssAdvection_.assign(s.size(), 0.0f);
    nsDiffusion_.assign(c.size(), 0.0f);
    ssDiffusion_.assign(s.size(), 0.0f);

    // The neighbour's position, or -1 outside the grid or where no cell is.
    auto neighbourCell = [&lattice, &substrates, flat](int direction) -> int64_t {
        const int64_t at = lattice.neighbourOf(flat, direction);
        return at < 0 || !substrates.holds(static_cast<uint64_t>(at)) ? -1 : at;
    };

    if (std::fabs(flow[0]) + std::fabs(flow[1]) + std::fabs(flow[2]) > 0) {
        for (int axis = 0; axis < 3; ++axis) {
            const float g = flow[axis];
            if (axis > 0 && !(std::fabs(g) > 0)) continue;
            const float share = std::fabs(g);
            const int upwind = g < 0 ? 2 * axis + 2 : 2 * axis + 1;
            if (const int64_t from = neighbourCell(upwind); from >= 0) {
                const std::span<const float> cn = substrates.ns(static_cast<uint64_t>(from));
                const std::span<const float> sn = substrates.ss(static_cast<uint64_t>(from));
                const float vn = substrates.volume(static_cast<uint64_t>(from));
                for (std::size_t k = 0; k < c.size() && k < cn.size(); ++k)
                    nsAdvection_[k] += ((cn[k] * vn - volume * c[k]) * share) / volume;
                for (std::size_t k = 0; k < s.size() && k < sn.size(); ++k)
                    ssAdvection_[k] += ((sn[k] * vn - volume * s[k]) * share) / volume;
            } else {
                for (std::size_t k = 0; k < c.size(); ++k) {
                    const float inflow = k < nsInflow.size() ? nsInflow[k] : 0.0f;
                    nsAdvection_[k] += (inflow - c[k]) * share;
                }
                for (std::size_t k = 0; k < s.size(); ++k) ssAdvection_[k] -= share * s[k];
            }
        }
    }

    if (diffusion > 0) {
        const int neighbourCount = lattice.getNeighbourCount();
        const float loss = static_cast<float>(-neighbourCount);
        for (std::size_t k = 0; k < c.size(); ++k) nsDiffusion_[k] = loss * diffusion * c[k];
        for (std::size_t k = 0; k < s.size(); ++k) ssDiffusion_[k] = loss * diffusion * s[k];
        for (int direction = 1; direction <= neighbourCount; ++direction) {
            const int64_t from = neighbourCell(direction);
            if (from < 0) continue;
            const std::span<const float> cn = substrates.ns(static_cast<uint64_t>(from));
            const std::span<const float> sn = substrates.ss(static_cast<uint64_t>(from));
            const float vn = substrates.volume(static_cast<uint64_t>(from));
            for (std::size_t k = 0; k < c.size() && k < cn.size(); ++k)
                nsDiffusion_[k] += (cn[k] * diffusion * vn) / volume;
            for (std::size_t k = 0; k < s.size() && k < sn.size(); ++k)
                ssDiffusion_[k] += (sn[k] * diffusion * vn) / volume;
        }
    }

    buffer.resizeDeltas(c.size(), s.size());
    const std::span<float> nsDelta = buffer.nsDelta();
    const std::span<float> ssDelta = buffer.ssDelta();
    for (std::size_t k = 0; k < c.size(); ++k) nsDelta[k] = nsAdvection_[k] + nsDiffusion_[k];
    for (std::size_t k = 0; k < s.size(); ++k) ssDelta[k] = ssAdvection_[k] + ssDiffusion_[k];
}
