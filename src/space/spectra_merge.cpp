#include "space/spectra_merge.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "space/transport_buffers.h"

namespace {

// Code of the group whose first gene is also merged by allele value, and whose own values take
// arrivals only from CARRIED records in the group pass.
constexpr int kChemotaxisType = 5;

// Frequency of exactly `value` in a gene (an arriving one or a population's),
// 0 when the gene lacks it.
float frequencyOf(std::span<const float> values, std::span<const float> frequencies, float value) {
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (values[j] == value) return frequencies[j];
    }
    return 0;
}

float frequencyOf(const GeneticSpectrumVector& gene, float value) {
    return frequencyOf(gene.getValues(), gene.getFrequencies(), value);
}

// Finds a listed value even when its frequency is 0, which frequencyOf cannot tell from a missing
// one.
bool holds(const GeneticSpectrumVector& gene, float value) {
    const std::span<const float> values = gene.getValues();
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether the values of a gene name each of its alleles once and are all
// numbers; only then do equal bits mean equal values, place by place.
bool distinctNumbers(std::span<const float> own) {
    // Spectra almost always list their values in ascending order, which
    // settles it at once; a value that is not a number is below nothing.
    bool ascending = true;
    for (std::size_t j = 1; j < own.size(); ++j) ascending &= own[j - 1] < own[j];
    if (ascending && (own.size() != 1 || own[0] == own[0])) return true;
    for (std::size_t j = 0; j < own.size(); ++j) {
        if (own[j] != own[j]) return false;
        if (std::find(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(j), own[j]) !=
            own.begin() + static_cast<std::ptrdiff_t>(j))
            return false;
    }
    return true;
}

// Whether an arriving gene lists the values of `own` in the same order, so
// that its frequencies pair with those of `own` by position. Count is the
// number of values of `own`, or 0 when it is known only at run time.
template <std::size_t Count>
bool alignedWith(std::span<const float> values, std::span<const float> own, bool ownDistinctNumbers) {
    const std::size_t count = Count != 0 ? Count : own.size();
    if (values.size() != count) return false;
    // The arriving values are almost always a copy of the same list: the
    // same bits are the same values, unless one is not a number. Other bits
    // may still be equal values (0 and -0).
    bool sameBits = true;
    for (std::size_t j = 0; j < count; ++j)
        sameBits &= std::bit_cast<uint32_t>(values[j]) == std::bit_cast<uint32_t>(own[j]);
    if (sameBits) return ownDistinctNumbers;
    // A value the gene lists twice takes, at both places, the share of its
    // first place in the arriving gene; pairing by position would not.
    return ownDistinctNumbers && std::equal(values.begin(), values.end(), own.begin());
}

// Adds the record's share of each value of `own` to `sums`, when the
// record's gene is aligned with `own` (see alignedWith); false when it is
// not, and nothing is added.
template <std::size_t Count>
bool addAligned(std::span<const float> values, std::span<const float> frequencies,
                const SpectraMergeScratch::MergedGene& gene, double amount, bool counted, double* sums) {
    if (!alignedWith<Count>(values, gene.values, gene.distinctNumbers)) return false;
    if (!counted) return true;
    const std::size_t count = Count != 0 ? Count : gene.values.size();
    for (std::size_t j = 0; j < count; ++j) sums[j] += double(frequencies[j]) * amount;
    return true;
}

// Adds up, for every value of every merged gene, the organisms that arrived
// with it: each record's amount times the value's share in the record's
// genome, record after record in their order (for the chemotaxis group, only
// the records of organisms carried by flow or diffusion). Records whose
// genome lacks a gene bring nothing to it. The records whose gene is not
// aligned with the merged one (see alignedWith) are kept in `unaligned`, for
// the values they may bring that the gene lacks. Each record is read once
// for all the genes.
void addArrivals(const SpectraStore& store, std::span<const MigrantRecord> records,
                 std::span<const SpectraMergeScratch::MergedGene> genes, bool carriedOnly, std::span<double> arrived,
                 std::vector<SpectraMergeScratch::Source>& unaligned) {
    for (const MigrantRecord& record : records) {
        if (record.genome == SpectraStore::kNone) continue;
        const bool counted = !carriedOnly || record.kind == MigrantRecord::CARRIED;
        int type = -1;
        int held = 0;
        uint32_t first = 0;
        for (std::size_t m = 0; m < genes.size(); ++m) {
            const SpectraMergeScratch::MergedGene& gene = genes[m];
            if (gene.type != type) {
                type = gene.type;
                held = store.genesCount(record.genome, type);
                first = store.firstGene(record.genome, type);
            }
            if (gene.g >= held) continue;
            const uint32_t place = first + static_cast<uint32_t>(gene.g);
            const std::span<const float> values = store.valuesAt(place);
            const std::span<const float> frequencies = store.frequenciesAt(place);
            double* sums = arrived.data() + gene.first;
            bool aligned = false;
            switch (gene.values.size()) {
            case 2: aligned = addAligned<2>(values, frequencies, gene, record.amount, counted, sums); break;
            case 3: aligned = addAligned<3>(values, frequencies, gene, record.amount, counted, sums); break;
            case 4: aligned = addAligned<4>(values, frequencies, gene, record.amount, counted, sums); break;
            default: aligned = addAligned<0>(values, frequencies, gene, record.amount, counted, sums); break;
            }
            if (aligned) continue;
            unaligned.push_back({values, frequencies, record.amount, static_cast<uint32_t>(m)});
            if (!counted) continue;
            for (std::size_t j = 0; j < gene.values.size(); ++j)
                sums[j] += double(frequencyOf(values, frequencies, gene.values[j])) * record.amount;
        }
    }
}

void addNewValue(std::vector<std::pair<float, float>>& newValues, float value, float weight) {
    auto at = std::lower_bound(newValues.begin(), newValues.end(), value,
                               [](const std::pair<float, float>& entry, float v) { return entry.first < v; });
    if (at != newValues.end() && at->first == value) {
        at->second += weight;
    } else {
        newValues.insert(at, {value, weight});
    }
}

// Rescales the frequencies to sum to 1. The new size also counts arrivals whose genome lacks the
// gene, so the shares alone can add up to less. A gene whose frequencies sum to 0 is left as it
// is, which avoids dividing by 0.
void normalise(GeneticSpectrumVector& gene) {
    float sum = 0;
    for (float f : gene.getFrequencies()) sum += f;
    if (sum == 0) return;
    for (float& f : gene.frequencies()) f /= sum;
}

} // namespace

// Relies on ascending values: the first larger one marks the place. With values 1 and 3, w = 2
// goes in at position 1, and w = 4 is appended. The frequencies are not rescaled here.
void insertWeightedValue(GeneticSpectrumVector& gene, float w, float q) {
    const std::span<const float> values = gene.getValues();
    if (values.empty() || w > values.back()) {
        gene.insertAllele(values.size(), w, q);
        return;
    }
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (values[j] == w) {
            gene.frequencies()[j] += q;
            return;
        }
        if (values[j] > w) {
            gene.insertAllele(j, w, q);
            return;
        }
    }
}

void mergeGroupSpectra(PopulationGenome& genome, std::span<const int> types, const SpectraStore* store,
                       std::span<const MigrantRecord> records, double before, double after, double leaving,
                       SpectraMergeScratch& scratch) {
    scratch.genes.clear();
    uint32_t valueCount = 0;
    bool chemotaxis = false;
    for (const int type : types) {
        chemotaxis |= type == kChemotaxisType;
        for (int g = 0; g < genome.getGenesCount(type); ++g) {
            GeneticSpectrumVector& gene = genome.getGene(type, g);
            const std::span<const float> values = gene.getValues();
            if (values.size() < 2) continue;
            scratch.genes.push_back({&gene, values, type, g, valueCount, distinctNumbers(values)});
            valueCount += static_cast<uint32_t>(values.size());
        }
    }
    if (scratch.genes.empty()) return;
    scratch.sources.clear();
    scratch.arrived.assign(valueCount, 0.0);
    if (store != nullptr) addArrivals(*store, records, scratch.genes, chemotaxis, scratch.arrived, scratch.sources);

    for (std::size_t m = 0; m < scratch.genes.size(); ++m) {
        GeneticSpectrumVector& gene = *scratch.genes[m].gene;
        const double* arrived = scratch.arrived.data() + scratch.genes[m].first;
        // Each frequency is read before it is rewritten, and no other one
        // reads it: the arriving genes are the step's copies.
        const std::span<float> frequencies = gene.frequencies();
        for (std::size_t j = 0; j < frequencies.size(); ++j) {
            const float old = frequencies[j];
            const double f = old;
            float updated = static_cast<float>((arrived[j] + f * before - f * leaving) / after);
            if (chemotaxis) updated += old;
            frequencies[j] = updated;
        }

        scratch.newValues.clear();
        for (const SpectraMergeScratch::Source& source : scratch.sources) {
            if (source.gene != m) continue;
            for (std::size_t k = 0; k < source.values.size(); ++k) {
                const float w = source.values[k];
                if (holds(gene, w)) continue;
                addNewValue(scratch.newValues, w,
                            static_cast<float>(double(source.frequencies[k]) * source.amount / after));
            }
        }
        for (const auto& [w, q] : scratch.newValues) insertWeightedValue(gene, w, q);
        normalise(gene);
    }
}

void mergeChemotaxisSpectrum(PopulationGenome& genome, const ValueAmounts& arrived, const ValueAmounts& left,
                             double before, double after) {
    if (genome.getGenesCount(kChemotaxisType) == 0) return;
    GeneticSpectrumVector& gene = genome.getGene(kChemotaxisType, 0);
    if (!mergesChemotaxisByValue(gene.getValues().size())) return;
    const std::span<const float> values = gene.getValues();
    const std::span<float> frequencies = gene.frequencies();
    for (std::size_t j = 0; j < values.size(); ++j) {
        const double f = frequencies[j];
        frequencies[j] = static_cast<float>((arrived.get(values[j]) + f * before - left.get(values[j])) / after);
    }
    for (const auto& [w, amount] : arrived.entries()) {
        if (frequencyOf(gene, w) != 0) continue;
        // A share of the new population, like every other frequency here.
        insertWeightedValue(gene, w, static_cast<float>(amount / after));
    }
}

void mergeSpectra(PopulationGenome& genome, const SpectraBuffer& buffer, int i, double before, double after,
                  SpectraMergeScratch& scratch) {
    scratch.records = buffer.getIncoming(i);
    mergeSpectra(genome, buffer, scratch.records, i, before, after, scratch);
}

void mergeSpectra(PopulationGenome& genome, const SpectraBuffer& buffer, std::span<const MigrantRecord> records,
                  int i, double before, double after, SpectraMergeScratch& scratch) {
    const double outgoing = buffer.getOutgoing(i);
    const SpectraStore* store = buffer.store();
    static constexpr std::array<int, 3> kTraitTypes{0, 1, 2};
    static constexpr std::array<int, 1> kChemotaxisTypes{kChemotaxisType};
    mergeGroupSpectra(genome, kTraitTypes, store, records, before, after, outgoing, scratch);
    mergeChemotaxisSpectrum(genome, buffer.getIncomingByValue(i), buffer.getOutgoingByValue(i), before, after);
    mergeGroupSpectra(genome, kChemotaxisTypes, store, records, before, after,
                      outgoing - buffer.getChemotaxisOutgoing(i), scratch);
}
