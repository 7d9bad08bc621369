#include "space/transport_buffers.h"

#include <algorithm>
#include <cmath>

#include "population/polymorph_population.h"

namespace {

// The empty value is static, so the reference returned for a missing slot stays valid. A reference
// to a real slot does not survive the growth of its list.
template <typename T>
const T& slotOrEmpty(const std::vector<T>& slots, int i) {
    static const T empty{};
    return i >= 0 && static_cast<std::size_t>(i) < slots.size() ? slots[i] : empty;
}

// Resizes a list of lists to `count` empty lists, keeping the storage of the
// lists that stay.
template <typename List>
void clearSlots(std::vector<List>& slots, int count) {
    slots.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (List& slot : slots) slot.clear();
}

} // namespace

// The entries stay sorted by value, which the binary search relies on, and each value appears
// once: adding (0.5, 2), (0.2, 1) and (0.5, 3) leaves (0.2, 1) and (0.5, 5).
void ValueAmounts::add(float value, double amount) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), value,
                               [](const std::pair<float, double>& entry, float v) { return entry.first < v; });
    if (at != entries_.end() && at->first == value) {
        at->second += amount;
    } else {
        entries_.insert(at, {value, amount});
    }
}

// Values are compared exactly, so only the very float passed to add finds its amount; an unknown
// value gives 0.
double ValueAmounts::get(float value) const {
    for (const auto& [key, amount] : entries_) {
        if (key == value) return amount;
    }
    return 0;
}

// The derived parts do not exist yet while this constructor runs, so it resets only the base
// lists; the derived constructors below call their own reset afterwards.
CellBuffer::CellBuffer(int nsCount, int ssCount, int populationCount) { CellBuffer::reset(nsCount, ssCount, populationCount); }

void CellBuffer::reset(int nsCount, int ssCount, int populationCount) {
    nsCount_ = static_cast<std::size_t>(std::max(nsCount, 0));
    deltas_.assign(nsCount_ + static_cast<std::size_t>(std::max(ssCount, 0)), 0.0f);
    populationCount_ = std::max(populationCount, 0);
}

void MonoPopBuffer::storeTaken(int i, PolymorphPopulation& population) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= nsTakenCopies.size()) {
        nsTakenCopies.resize(i + 1);
        ssTakenCopies.resize(i + 1);
    }
    nsTakenCopies[i].assign(population.getNSTaken().begin(), population.getNSTaken().end());
    ssTakenCopies[i].assign(population.getSSTaken().begin(), population.getSSTaken().end());
}

void MonoPopBuffer::addTakenShare(int i, const PolymorphPopulation& source, double moved) {
    const double a = source.getSize();
    if (a < 1 || i < 0) return;
    if (static_cast<std::size_t>(i) >= nsTakenCopies.size()) {
        nsTakenCopies.resize(i + 1);
        ssTakenCopies.resize(i + 1);
    }
    auto addShare = [&](const std::vector<double>& taken, std::vector<double>& copy) {
        if (copy.size() < taken.size()) copy.resize(taken.size(), 0.0);
        for (std::size_t k = 0; k < taken.size(); ++k) copy[k] += taken[k] * moved / a;
    };
    addShare(source.getNSTaken(), nsTakenCopies[i]);
    addShare(source.getSSTaken(), ssTakenCopies[i]);
}

void MonoPopBuffer::restoreTaken(PolymorphPopulation& population) const {
    const int i = population.getIndex();
    population.getNSTaken() = slotOrEmpty(nsTakenCopies, i);
    population.getSSTaken() = slotOrEmpty(ssTakenCopies, i);
}

// Appends the alleles of all groups one after another and returns the position of the new entry.
// Group g runs from offset[g] up to offset[g + 1], which is why there is one offset more than
// groups: with 10 values stored, a first group of 2 and a second of 3 start at 10 and 12, and the
// second ends at 15. Offsets have 32 bits, so the total number of values has to fit in them.
uint32_t GenotypeStore::add(const Genotype& genotype) {
    Entry entry{};
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        entry.offset[group] = static_cast<uint32_t>(values_.size());
        values_.insert(values_.end(), genotype.alleles[group].begin(), genotype.alleles[group].end());
    }
    entry.offset[PopulationGenome::GROUP_COUNT] = static_cast<uint32_t>(values_.size());
    entries_.push_back(entry);
    return static_cast<uint32_t>(entries_.size() - 1);
}

uint64_t GenotypeStore::valueCount(const Genotype& genotype) {
    uint64_t count = 0;
    for (const std::vector<float>& group : genotype.alleles) count += group.size();
    return count;
}

// Makes room for later calls of put, which never grow the lists; the extent has to cover all
// genotypes to be put.
void GenotypeStore::resize(const Extent& extent) {
    entries_.resize(extent.entries);
    values_.resize(extent.values);
}

// Writes one genotype at a place reserved by resize and returns where the next one starts: 5
// alleles put at entry 3, value 20 give entry 4, value 25. Only this entry and its own values are
// touched, so the order of the calls does not matter if their ranges do not overlap.
GenotypeStore::Extent GenotypeStore::put(const Extent& at, const Genotype& genotype) {
    Entry& entry = entries_[at.entries];
    uint64_t value = at.values;
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        entry.offset[group] = static_cast<uint32_t>(value);
        const std::vector<float>& alleles = genotype.alleles[group];
        std::copy(alleles.begin(), alleles.end(), values_.begin() + static_cast<std::ptrdiff_t>(value));
        value += alleles.size();
    }
    entry.offset[PopulationGenome::GROUP_COUNT] = static_cast<uint32_t>(value);
    return Extent{at.entries + 1, value};
}

bool GenotypeStore::sameAs(uint32_t position, const Genotype& genotype) const {
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        if (!sameAlleles(genotype.alleles[group], alleles(position, group))) return false;
    }
    return true;
}

bool GenotypeStore::sameAs(uint32_t position, uint32_t other) const {
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        if (!sameAlleles(alleles(other, group), alleles(position, group))) return false;
    }
    return true;
}

bool GenotypeStore::identical(uint32_t position, uint32_t other) const {
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        const std::span<const float> stored = alleles(position, group);
        const std::span<const float> others = alleles(other, group);
        if (!std::equal(stored.begin(), stored.end(), others.begin(), others.end())) return false;
    }
    return true;
}

// The store keeps alleles only, so the size of the population part has to come from the caller.
Genotype GenotypeStore::copy(uint32_t position, double size) const {
    Genotype genotype;
    genotype.size = size;
    for (int group = 0; group < PopulationGenome::GROUP_COUNT; ++group) {
        const std::span<const float> stored = alleles(position, group);
        genotype.alleles[group].assign(stored.begin(), stored.end());
    }
    return genotype;
}

// Counts the room one genome needs in the three kinds of lists: a genome with two genes of 2 and 3
// values gives one entry, 2 genes and 5 values.
SpectraStore::Extent SpectraStore::extentOf(const PopulationGenome& genome) {
    Extent extent{1, 0, 0};
    for (int type : kTypes) {
        const int count = genome.getGenesCount(type);
        extent.genes += static_cast<uint64_t>(count);
        for (int g = 0; g < count; ++g) extent.values += static_cast<uint64_t>(genome.getGene(type, g).getValuesCount());
    }
    return extent;
}

void SpectraStore::resize(const Extent& extent) {
    parts_.clear();
    entries_.resize(extent.entries);
    geneStart_.resize(extent.genes + 1);
    geneStart_[extent.genes] = static_cast<uint32_t>(extent.values);
    alleles_.resize(2 * extent.values);
}

SpectraStore::Extent SpectraStore::put(const Extent& at, const PopulationGenome& genome) {
    Extent next = at;
    putWithin(next, Extent{entries_.size(), geneStart_.size(), alleles_.size() / 2}, genome);
    return next;
}

bool SpectraStore::putWithin(Extent& at, const Extent& end, const PopulationGenome& genome) {
    // The room is checked gene by gene while the genome is read, so that it
    // is read once; a genome that does not fit may leave some of itself
    // between `at` and `end`, where nothing reads it.
    if (at.entries >= end.entries || at.genes >= end.genes) return false;
    Entry& entry = entries_[at.entries];
    uint64_t gene = at.genes;
    uint64_t value = at.values;
    for (int slot = 0; slot < kGroups; ++slot) {
        const int type = kTypes[slot];
        entry.gene[slot] = static_cast<uint32_t>(gene);
        const int count = genome.getGenesCount(type);
        for (int g = 0; g < count; ++g) {
            const GeneticSpectrumVector& spectrum = genome.getGene(type, g);
            // A gene holds a handful of alleles: a plain loop, not a call to
            // copy memory.
            const std::span<const float> values = spectrum.getValues();
            const std::span<const float> frequencies = spectrum.getFrequencies();
            if (gene + 1 >= end.genes || value + values.size() > end.values) return false;
            geneStart_[gene++] = static_cast<uint32_t>(value);
            float* toValues = alleles_.data() + 2 * value;
            float* toFrequencies = toValues + values.size();
            for (std::size_t k = 0; k < values.size(); ++k) {
                toValues[k] = values[k];
                toFrequencies[k] = frequencies[k];
            }
            value += values.size();
        }
    }
    entry.gene[kGroups] = static_cast<uint32_t>(gene);
    at = Extent{at.entries + 1, gene, value};
    return true;
}

void SpectraStore::clear() {
    parts_.clear();
    entries_.clear();
    geneStart_.resize(1);
    geneStart_[0] = 0;
    alleles_.clear();
}

uint32_t SpectraStore::add(const PopulationGenome& genome) {
    const Extent at{entries_.size(), geneStart_.size() - 1, alleles_.size() / 2};
    const Extent own = extentOf(genome);
    resize(Extent{at.entries + own.entries, at.genes + own.genes, at.values + own.values});
    put(at, genome);
    return static_cast<uint32_t>(at.entries);
}

void SpectraStore::divide(std::span<const Extent> used) {
    // An eighth more than was used, and a little room for parts that held
    // little or nothing: enough for the usual changes from step to step.
    // What a part holds only grows into its room, so room it never needs is
    // never written; and as what was held is dropped first, storage that has
    // to grow is not copied either.
    const auto more = [](uint64_t n) { return n + n / 8 + 64; };
    const auto room = [&](const Extent& part) {
        return Extent{more(part.entries), more(part.genes + 1), more(part.values)};
    };
    Extent total{};
    for (const Extent& part : used) total += room(part);
    clear();
    resize(total);
    parts_.resize(used.size() + 1);
    Extent at{};
    for (std::size_t k = 0; k < used.size(); ++k) {
        parts_[k] = at;
        at += room(used[k]);
    }
    parts_.back() = at;
}

MonoPopBuffer::MonoPopBuffer(int nsCount, int ssCount, int populationCount)
    : CellBuffer(nsCount, ssCount, populationCount) {
    MonoPopBuffer::reset(nsCount, ssCount, populationCount);
}

void MonoPopBuffer::reset(int nsCount, int ssCount, int populationCount) {
    CellBuffer::reset(nsCount, ssCount, populationCount);
    clearSlots(nsTakenCopies, populationCount);
    clearSlots(ssTakenCopies, populationCount);
    store_ = nullptr;
    clearSlots(incoming_, populationCount);
    clearSlots(outgoing_, populationCount);
    own_.assign(static_cast<std::size_t>(std::max(populationCount, 0)), {0, 0});
}

void MonoPopBuffer::setOwnGenotypes(int i, uint32_t first, uint32_t count) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= own_.size()) own_.resize(static_cast<std::size_t>(i) + 1, {0, 0});
    own_[static_cast<std::size_t>(i)] = {first, count};
}

std::pair<uint32_t, uint32_t> MonoPopBuffer::ownGenotypes(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= own_.size()) return {0, 0};
    return own_[static_cast<std::size_t>(i)];
}

void MonoPopBuffer::addIncomingGenotype(int i, uint32_t genotype, double size) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= incoming_.size()) incoming_.resize(i + 1);
    // Each call appends a record; the same genotype arriving twice stays as two records whose
    // sizes are not merged.
    incoming_[i].push_back(GenotypeRecord{genotype, size});
}

void MonoPopBuffer::addOutgoingGenotype(int i, uint32_t genotype, double size) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoing_.size()) outgoing_.resize(i + 1);
    outgoing_[i].push_back(GenotypeRecord{genotype, size});
}

const std::vector<GenotypeRecord>& MonoPopBuffer::incomingGenotypes(int i) const {
    return slotOrEmpty(incoming_, i);
}

const std::vector<GenotypeRecord>& MonoPopBuffer::outgoingGenotypes(int i) const {
    return slotOrEmpty(outgoing_, i);
}

SpectraBuffer::SpectraBuffer(int nsCount, int ssCount, int populationCount)
    : CellBuffer(nsCount, ssCount, populationCount) {
    SpectraBuffer::reset(nsCount, ssCount, populationCount);
}

void SpectraBuffer::reset(int nsCount, int ssCount, int populationCount) {
    CellBuffer::reset(nsCount, ssCount, populationCount);
    const auto count = static_cast<std::size_t>(std::max(populationCount, 0));
    store_ = nullptr;
    release();
    outgoing_.assign(count, Leaving{});
    // Made when first written and kept, emptied, from then on.
    if (byValue_)
        for (ValueAmounts& amounts : *byValue_) amounts.clear();
}

void SpectraBuffer::release() {
    if (records_) records_->clear();
}

void appendRecord(std::vector<MigrantRecord>& records, int slot, uint32_t genome, double amount, uint8_t kind) {
    if (slot < 0 || static_cast<uint32_t>(slot) > MigrantRecord::kMaxSlot) return;
    MigrantRecord record;
    record.amount = amount;
    record.genome = genome;
    record.kind = kind;
    record.slot = static_cast<uint32_t>(slot);
    records.push_back(record);
}

void SpectraBuffer::addIncomingRecord(int i, uint32_t genome, double amount, uint8_t kind) {
    if (!records_) records_ = std::make_unique<std::vector<MigrantRecord>>();
    appendRecord(*records_, i, genome, amount, kind);
}

void SpectraBuffer::addIncomingByValue(int i, float value, double amount) {
    if (i < 0) return;
    byValueAt(i, 0).add(value, amount);
}

void SpectraBuffer::addOutgoingByValue(int i, float value, double amount) {
    if (i < 0) return;
    byValueAt(i, 1).add(value, amount);
}

ValueAmounts& SpectraBuffer::byValueAt(int i, std::size_t side) {
    if (!byValue_) byValue_ = std::make_unique<std::vector<ValueAmounts>>();
    const std::size_t at = 2 * static_cast<std::size_t>(i);
    if (at >= byValue_->size()) byValue_->resize(at + 2);
    return (*byValue_)[at + side];
}

void SpectraBuffer::addPopulationSlot(uint32_t genome) {
    outgoing_.emplace_back();
    addIncomingRecord(static_cast<int>(outgoing_.size() - 1), genome, 0.0, MigrantRecord::CARRIED);
}

double SpectraBuffer::getOutgoing(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < outgoing_.size() ? outgoing_[i].total : 0.0;
}

void SpectraBuffer::setOutgoing(int i, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoing_.size()) outgoing_.resize(i + 1);
    outgoing_[i].total = amount;
}

double SpectraBuffer::getChemotaxisOutgoing(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < outgoing_.size() ? outgoing_[i].motile : 0.0;
}

void SpectraBuffer::setChemotaxisOutgoing(int i, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoing_.size()) outgoing_.resize(i + 1);
    outgoing_[i].motile = amount;
}

void SpectraBuffer::sortIncoming(std::vector<MigrantRecord>& sorted, std::vector<uint32_t>& starts) const {
    sortIncoming(records(), sorted, starts);
}

void SpectraBuffer::sortIncoming(std::span<const MigrantRecord> all, std::vector<MigrantRecord>& sorted,
                                 std::vector<uint32_t>& starts) const {
    std::size_t slots = outgoing_.size();
    for (const MigrantRecord& record : all) slots = std::max<std::size_t>(slots, record.slot + 1u);
    starts.assign(slots + 1, 0);
    for (const MigrantRecord& record : all) ++starts[record.slot + 1u];
    for (std::size_t k = 0; k < slots; ++k) starts[k + 1] += starts[k];
    sorted.resize(all.size());
    // Each record goes to the next free place of its slot; starts[k] ends up
    // where slot k's records end, which is where slot k + 1's begin.
    for (const MigrantRecord& record : all) sorted[starts[record.slot]++] = record;
    for (std::size_t k = slots; k > 0; --k) starts[k] = starts[k - 1];
    starts[0] = 0;
}

std::vector<MigrantRecord> SpectraBuffer::getIncoming(int i) const {
    std::vector<MigrantRecord> slot;
    for (const MigrantRecord& record : records()) {
        if (i >= 0 && record.slot == static_cast<uint32_t>(i)) slot.push_back(record);
    }
    return slot;
}

const ValueAmounts& SpectraBuffer::getIncomingByValue(int i) const { return byValue(i, 0); }

const ValueAmounts& SpectraBuffer::getOutgoingByValue(int i) const { return byValue(i, 1); }

const ValueAmounts& SpectraBuffer::byValue(int i, std::size_t side) const {
    static const ValueAmounts empty;
    if (i < 0) return empty;
    const std::size_t at = 2 * static_cast<std::size_t>(i) + side;
    return byValue_ && at < byValue_->size() ? (*byValue_)[at] : empty;
}
