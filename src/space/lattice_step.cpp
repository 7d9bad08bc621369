// The lattice step and the post-step of Lattice3D.

#include <cmath>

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

double scaleFor(double total) { return total <= 1 ? 1.0 : 1.0 / total; }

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
    const double scale = scaleFor(total);
    const std::array<float, 3> flow{static_cast<float>(parameters.flowX * scale),
                                    static_cast<float>(parameters.flowY * scale),
                                    static_cast<float>(parameters.flowZ * scale)};
    const float scaledDiffusion = static_cast<float>(diffusion * scale);

    for (uint64_t a = 0; a < parameters.antiviscosity; ++a) {
        applyWaves(false);
        applyWaves(true);
    }

    transport_->prepare(*this);

    for (uint64_t x = 0; x < nx_; ++x)
        for (uint64_t y = 0; y < ny_; ++y)
            for (uint64_t z = 0; z < nz_; ++z) {
                const uint64_t flat = flatIndex(x, y, z);
                Environment* cell = cells_[flat].get();
                if (cell == nullptr) continue;
                prepareBuffer(flat);
                for (uint64_t a = 0; a < parameters.antiviscosity; ++a) {
                    cell->applyBuffers();
                    if (patterns_.hasCycles()) applyCycles(x, y, z, parameters.stepCounter);
                }
            }

    for (uint64_t x = 0; x < nx_; ++x)
        for (uint64_t y = 0; y < ny_; ++y)
            for (uint64_t z = 0; z < nz_; ++z) {
                setCursor(x, y, z);
                const uint64_t flat = flatIndex(x, y, z);
                Environment* cell = cells_[flat].get();
                CellBuffer* buffer = buffers_[flat];
                if (cell == nullptr || buffer == nullptr) continue;
                substrateTransport_->compute(*this, flow, scaledDiffusion, parameters.nsInflow, *buffer);
                const std::vector<PolymorphPopulation*>& populations = cell->getCommunity().getPopulations();
                for (std::size_t i = 0; i < populations.size(); ++i) {
                    const double motility = populations[i]->getMotility();
                    const double populationScale = scaleFor(motility + total);
                    const std::array<float, 3> populationFlow{
                        static_cast<float>(parameters.flowX * populationScale),
                        static_cast<float>(parameters.flowY * populationScale),
                        static_cast<float>(parameters.flowZ * populationScale)};
                    model.movePopulation(*transport_, *this, static_cast<int>(i), populationFlow,
                                         diffusion * populationScale, motility * populationScale, *buffer);
                }
            }
}

void Lattice3D::commitCell(Environment& cell, CellBuffer& buffer) {
    std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    for (std::size_t k = 0; k < ns.size() && k < buffer.nsDelta.size(); ++k) ns[k] += buffer.nsDelta[k];
    for (std::size_t k = 0; k < ss.size() && k < buffer.ssDelta.size(); ++k) ss[k] += buffer.ssDelta[k];

    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    for (std::size_t index = 0; index < populations.size(); ++index) {
        PolymorphPopulation& population = *populations[index];
        const double size =
            populationModel_->commitPopulation(population, static_cast<int>(index), buffer, *mergeScratch_);
        if (size <= kExtinctionSize) {
            population.setSize(0);
            for (Genotype& genotype : population.getGenotypes()) genotype.size = 0;
        } else {
            population.setSize(size);
        }
        if (population.isReleased()) population.consumeOwnProducts();
    }
}

void Lattice3D::postStep(CellRecorder& recorder) {
    // Without a model (an unsupported type, which no lattice step accepts)
    // the spectra are recorded as for genotypes.
    const bool recordSpectra = populationModel_ == nullptr || populationModel_->recordsSpectra();
    for (uint64_t x = 0; x < nx_; ++x)
        for (uint64_t y = 0; y < ny_; ++y)
            for (uint64_t z = 0; z < nz_; ++z) {
                setCursor(x, y, z);
                const uint64_t flat = flatIndex(x, y, z);
                Environment* cell = cells_[flat].get();
                if (cell == nullptr) continue;
                if (CellBuffer* buffer = buffers_[flat]) {
                    commitCell(*cell, *buffer);
                    buffer->release();
                    buffers_[flat] = nullptr;
                }
                recorder.recordCell(x, y, z, *cell);
                if (recordSpectra) recorder.recordSpectra(x, y, z, *cell);
            }
}
