#include "space/population_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/script_stop.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"
#include "space/organism_transport.h"
#include "space/spectra_merge.h"
#include "space/transport_buffers.h"

bool isSupportedModelType(int type) { return type == kGenotypeModel || type == kSpectraModel; }

void requireSupportedModelType(int modelType) {
    if (isSupportedModelType(modelType)) return;
    throw ScriptStop("population model type " + std::to_string(modelType) +
                     " is not supported; the model type given after the script name must be 1 (genotypes) or 2 "
                     "(allele spectra)");
}

namespace {

// The buffer of a cell, of the model's kind, made anew only when there was
// none; the lattice never mixes kinds, so a kept buffer is always of Buffer.
template <class Buffer>
Buffer& reuseOrMake(std::unique_ptr<CellBuffer>& stored, const Environment& cell) {
    const int nsCount = static_cast<int>(cell.getSubstrates().nsConcentration.size());
    const int ssCount = static_cast<int>(cell.getSubstrates().ssConcentration.size());
    const int populations = cell.getCommunity().getPopulationCount();
    if (stored) {
        stored->reset(nsCount, ssCount, populations);
    } else {
        stored = std::make_unique<Buffer>(nsCount, ssCount, populations);
    }
    return static_cast<Buffer&>(*stored);
}

// Allele spectra: organisms move as amounts of their population, each
// arriving amount with the genome its population had; the post-step merges
// the arrivals into the spectra.
class SpectraModel final : public PopulationModel {
public:
    CellBuffer& prepareBuffer(std::unique_ptr<CellBuffer>& stored, Environment& cell) override {
        return reuseOrMake<SpectraBuffer>(stored, cell);
    }

    void movePopulation(OrganismTransport& transport, Lattice3D& lattice, uint64_t flat, int i,
                        const std::array<float, 3>& flow, double diffusion, double motility, CellBuffer& buffer,
                        int toward) const override {
        transport.moveSpectra(lattice, flat, i, flow, diffusion, motility, static_cast<SpectraBuffer&>(buffer),
                              toward);
    }

    bool movesGenotypes() const override { return false; }

    double commitPopulation(PolymorphPopulation& population, int i, CellBuffer& buffer,
                            SpectraMergeScratch& scratch) const override {
        const auto& spectra = static_cast<const SpectraBuffer&>(buffer);
        const double before = population.getSize();
        double size = before - spectra.getOutgoing(i);
        for (const MigrantRecord& record : spectra.getIncoming(i)) size += record.amount;
        if (size <= kExtinctionSize) return 0;
        mergeSpectra(population.getGenome(), spectra, i, before, size, scratch);
        return size;
    }

    bool recordsSpectra() const override { return false; }
};

// Explicit genotypes: organisms move genotype by genotype and carry their
// share of what their population has taken up; the buffer keeps a copy of
// every population's uptake, which the movements adjust.
class GenotypeModel final : public PopulationModel {
public:
    CellBuffer& prepareBuffer(std::unique_ptr<CellBuffer>& stored, Environment& cell) override {
        MonoPopBuffer& buffer = reuseOrMake<MonoPopBuffer>(stored, cell);
        const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
        for (std::size_t i = 0; i < populations.size(); ++i) buffer.storeTaken(static_cast<int>(i), *populations[i]);
        return buffer;
    }

    void movePopulation(OrganismTransport& transport, Lattice3D& lattice, uint64_t flat, int i,
                        const std::array<float, 3>& flow, double diffusion, double motility, CellBuffer& buffer,
                        int toward) const override {
        transport.moveGenotypes(lattice, flat, i, flow, diffusion, motility, static_cast<MonoPopBuffer&>(buffer),
                                toward);
    }

    bool movesGenotypes() const override { return true; }

    double commitPopulation(PolymorphPopulation& population, int i, CellBuffer& buffer,
                            SpectraMergeScratch&) const override {
        const auto& genotypes = static_cast<const MonoPopBuffer&>(buffer);
        genotypes.restoreTaken(population);
        double size = population.getSize();
        GenotypeList& own = population.getGenotypes();
        const GenotypeStore* store = genotypes.store();
        for (const GenotypeRecord& leaving : genotypes.outgoingGenotypes(i)) {
            for (Genotype& genotype : own) {
                if (store->sameAs(leaving.genotype, genotype)) {
                    genotype.size -= leaving.size;
                    break;
                }
            }
            size -= leaving.size;
        }
        // Arrivals join the first genotype with the same alleles, or are
        // added as a genotype of their own.
        for (const GenotypeRecord& arriving : genotypes.incomingGenotypes(i)) {
            auto same = std::find_if(own.begin(), own.end(),
                                     [&](const Genotype& genotype) { return store->sameAs(arriving.genotype, genotype); });
            if (same != own.end()) {
                same->size += arriving.size;
            } else {
                own.push_back(store->copy(arriving.genotype, arriving.size));
            }
            size += arriving.size;
        }
        return size;
    }

    bool recordsSpectra() const override { return true; }
};

} // namespace

std::unique_ptr<PopulationModel> makePopulationModel(int modelType) {
    switch (modelType) {
    case kSpectraModel: return std::make_unique<SpectraModel>();
    case kGenotypeModel: return std::make_unique<GenotypeModel>();
    default: return nullptr;
    }
}
