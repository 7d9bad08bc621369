#include "space/population_model.h"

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
                        int toward, std::vector<MigrantRecord>* arrivals) const override {
        transport.moveSpectra(lattice, flat, i, flow, diffusion, motility, static_cast<SpectraBuffer&>(buffer),
                              toward, arrivals);
    }

    bool movesGenotypes() const override { return false; }

    double commitPopulation(PolymorphPopulation& population, int i, CellBuffer& buffer,
                            SpectraMergeScratch& scratch) const override {
        const auto& spectra = static_cast<const SpectraBuffer&>(buffer);
        const double before = population.getSize();
        double size = before - spectra.getOutgoing(i);
        // The cell's records, which its commit made and sorted by slot.
        std::span<const MigrantRecord> records;
        if (i >= 0 && static_cast<std::size_t>(i) + 1 < scratch.recordStarts.size()) {
            const uint32_t first = scratch.recordStarts[static_cast<std::size_t>(i)];
            records = std::span<const MigrantRecord>(scratch.records).subspan(
                first, scratch.recordStarts[static_cast<std::size_t>(i) + 1] - first);
        }
        for (const MigrantRecord& record : records) size += record.amount;
        if (size <= kExtinctionSize) return 0;
        mergeSpectra(population.getGenome(), spectra, records, i, before, size, scratch);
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
                        int toward, std::vector<MigrantRecord>*) const override {
        transport.moveGenotypes(lattice, flat, i, flow, diffusion, motility, static_cast<MonoPopBuffer&>(buffer),
                                toward);
    }

    bool movesGenotypes() const override { return true; }

    double commitPopulation(PolymorphPopulation& population, int i, CellBuffer& buffer,
                            SpectraMergeScratch& scratch) const override {
        const auto& genotypes = static_cast<const MonoPopBuffer&>(buffer);
        genotypes.restoreTaken(population);
        double size = population.getSize();
        GenotypeList& own = population.getGenotypes();
        const GenotypeStore* store = genotypes.store();
        // Arrivals join the first genotype with the same alleles (each within
        // the tolerance), or are added as a genotype of their own; leaving
        // organisms are taken from the first genotype with the same alleles.
        //
        // A population that could move has its genotypes, unchanged since,
        // in the step's store: they are compared there, in one flat list,
        // each arrival added standing for the record it copies. When no two
        // of its genotypes are the same in that sense, a genotype whose
        // alleles the record copies exactly is the only one it can join, so
        // it is looked for first where the last record went, and then after
        // it: records of one source come in the order of its list, which is
        // usually the order of this one. Only a record without such a copy
        // is compared with every genotype.
        const auto [first, count] = genotypes.ownGenotypes(i);
        const bool stored = store != nullptr && count > 0 && count == own.size();
        std::vector<uint32_t>& places = scratch.genotypePlaces;
        places.clear();
        bool distinct = false;
        if (stored) {
            for (uint32_t k = 0; k < count; ++k) places.push_back(first + k);
            // Telling the genotypes apart costs about half their number
            // squared: worth it only when the records would cost more.
            const std::size_t records = genotypes.outgoingGenotypes(i).size() + genotypes.incomingGenotypes(i).size();
            distinct = 2 * records > places.size();
            for (std::size_t a = 0; a < places.size() && distinct; ++a)
                for (std::size_t b = a + 1; b < places.size() && distinct; ++b)
                    distinct = !store->sameAs(places[a], places[b]);
        }
        std::size_t hint = 0;
        // The first genotype the record's organisms belong to; own.size() for none.
        const auto join = [&](uint32_t record) -> std::size_t {
            if (distinct) {
                for (std::size_t step = 0; step < 2; ++step) {
                    const std::size_t k = (hint + step) % places.size();
                    if (store->identical(record, places[k])) return hint = k;
                }
            }
            for (std::size_t k = 0; k < own.size(); ++k) {
                if (stored ? store->sameAs(record, places[k]) : store->sameAs(record, own[k])) return hint = k;
            }
            return own.size();
        };
        for (const GenotypeRecord& leaving : genotypes.outgoingGenotypes(i)) {
            if (const std::size_t k = join(leaving.genotype); k < own.size()) own[k].size -= leaving.size;
            size -= leaving.size;
        }
        hint = 0;
        for (const GenotypeRecord& arriving : genotypes.incomingGenotypes(i)) {
            if (const std::size_t k = join(arriving.genotype); k < own.size()) {
                own[k].size += arriving.size;
            } else {
                own.push_back(store->copy(arriving.genotype, arriving.size));
                if (stored) places.push_back(arriving.genotype);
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
