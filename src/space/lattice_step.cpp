// The lattice step and the post-step of Lattice3D.

#include <cmath>

#include "core/settings.h"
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

// A population of this many organisms or fewer does not survive transport.
constexpr double kExtinctionSize = 10;

// Fraction of its content a cell would give away per step with unscaled
// parameters; every way out counts, whatever its direction.
double outflowTotal(float fx, float fy, float fz, int neighbourCount, double diffusion) {
    const float flow = std::fabs(fx) + std::fabs(fy) + std::fabs(fz);
    return double(flow) + neighbourCount * diffusion;
}

double scaleFor(double total) { return total <= 1 ? 1.0 : 1.0 / total; }

} // namespace

CellBuffer& Lattice3D::prepareBuffer(uint64_t flat, int modelType) {
    const Environment& cell = *cells_[flat];
    const int nsCount = static_cast<int>(cell.getSubstrates().nsConcentration.size());
    const int ssCount = static_cast<int>(cell.getSubstrates().ssConcentration.size());
    const int populations = cell.getCommunity().getPopulationCount();
    std::unique_ptr<CellBuffer>& stored = bufferStore_[flat];
    const bool fits = modelType == kSpectraModel ? dynamic_cast<SpectraBuffer*>(stored.get()) != nullptr
                                                 : dynamic_cast<MonoPopBuffer*>(stored.get()) != nullptr;
    if (fits) {
        stored->reset(nsCount, ssCount, populations);
    } else if (modelType == kSpectraModel) {
        stored = std::make_unique<SpectraBuffer>(nsCount, ssCount, populations);
    } else {
        stored = std::make_unique<MonoPopBuffer>(nsCount, ssCount, populations);
    }
    buffers_[flat] = stored.get();
    return *stored;
}

void Lattice3D::latticeStep(const LatticeStepParameters& parameters) {
    requireSupportedModelType();
    const int modelType = Settings::POP_MODEL_TYPE;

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
                CellBuffer& buffer = prepareBuffer(flat, modelType);
                if (modelType == kMonomorphModel) {
                    const std::vector<PolymorphPopulation*>& populations = cell->getCommunity().getPopulations();
                    for (std::size_t i = 0; i < populations.size(); ++i)
                        buffer.storeTaken(static_cast<int>(i), *populations[i]);
                }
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
                    transport_->movePopulation(*this, static_cast<int>(i), populationFlow, diffusion * populationScale,
                                               motility * populationScale, *buffer);
                }
            }
}

void Lattice3D::commitCell(Environment& cell, CellBuffer& buffer) {
    std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    for (std::size_t k = 0; k < ns.size() && k < buffer.nsDelta.size(); ++k) ns[k] += buffer.nsDelta[k];
    for (std::size_t k = 0; k < ss.size() && k < buffer.ssDelta.size(); ++k) ss[k] += buffer.ssDelta[k];

    auto* spectra = dynamic_cast<SpectraBuffer*>(&buffer);
    auto* genotypes = dynamic_cast<MonoPopBuffer*>(&buffer);
    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    for (std::size_t index = 0; index < populations.size(); ++index) {
        PolymorphPopulation& population = *populations[index];
        const int i = static_cast<int>(index);
        const double before = population.getSize();
        double size = before;
        if (spectra) {
            size -= spectra->getOutgoing(i);
            for (const MigrantRecord& record : spectra->getIncoming(i)) size += record.amount;
            if (size > kExtinctionSize) {
                mergeSpectra(population.getGenome(), *spectra, i, before, size, *mergeScratch_);
            } else {
                size = 0;
            }
        } else if (genotypes) {
            genotypes->restoreTaken(population);
            GenotypeList& own = population.getGenotypes();
            for (const Genotype& leaving : genotypes->outgoingGenotypes(i)) {
                for (Genotype& genotype : own) {
                    if (sameAlleles(genotype, leaving)) {
                        genotype.size -= leaving.size;
                        break;
                    }
                }
                size -= leaving.size;
            }
            for (const Genotype& arriving : genotypes->incomingGenotypes(i)) {
                population.addGenotype(arriving);
                size += arriving.size;
            }
        }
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
    const bool spectraModel = Settings::POP_MODEL_TYPE == kSpectraModel;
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
                if (!spectraModel) recorder.recordSpectra(x, y, z, *cell);
            }
}
