#include "space/transport_buffers.h"

#include <algorithm>

#include "population/polymorph_population.h"

namespace {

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

void ValueAmounts::add(float value, double amount) {
    auto at = std::lower_bound(entries_.begin(), entries_.end(), value,
                               [](const std::pair<float, double>& entry, float v) { return entry.first < v; });
    if (at != entries_.end() && at->first == value) {
        at->second += amount;
    } else {
        entries_.insert(at, {value, amount});
    }
}

double ValueAmounts::get(float value) const {
    for (const auto& [key, amount] : entries_) {
        if (key == value) return amount;
    }
    return 0;
}

CellBuffer::CellBuffer(int nsCount, int ssCount, int populationCount) { CellBuffer::reset(nsCount, ssCount, populationCount); }

void CellBuffer::reset(int nsCount, int ssCount, int populationCount) {
    nsDelta.assign(static_cast<std::size_t>(std::max(nsCount, 0)), 0.0f);
    ssDelta.assign(static_cast<std::size_t>(std::max(ssCount, 0)), 0.0f);
    clearSlots(nsTakenCopies, populationCount);
    clearSlots(ssTakenCopies, populationCount);
    populationCount_ = std::max(populationCount, 0);
}

void CellBuffer::storeTaken(int i, PolymorphPopulation& population) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= nsTakenCopies.size()) {
        nsTakenCopies.resize(i + 1);
        ssTakenCopies.resize(i + 1);
    }
    nsTakenCopies[i].assign(population.getNSTaken().begin(), population.getNSTaken().end());
    ssTakenCopies[i].assign(population.getSSTaken().begin(), population.getSSTaken().end());
}

void CellBuffer::addTakenShare(int i, PolymorphPopulation& source, double moved) {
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

void CellBuffer::restoreTaken(PolymorphPopulation& population) const {
    const int i = population.getIndex();
    population.getNSTaken() = slotOrEmpty(nsTakenCopies, i);
    population.getSSTaken() = slotOrEmpty(ssTakenCopies, i);
}

void MonoPopBuffer::GenotypeSlots::append(const Genotype& genotype, double size) {
    if (count_ == items_.size()) items_.emplace_back();
    Genotype& slot = items_[count_++];
    slot.alleles = genotype.alleles; // reuses the slot's allele lists
    slot.size = size;
}

MonoPopBuffer::MonoPopBuffer(int nsCount, int ssCount, int populationCount)
    : CellBuffer(nsCount, ssCount, populationCount) {
    MonoPopBuffer::reset(nsCount, ssCount, populationCount);
}

void MonoPopBuffer::reset(int nsCount, int ssCount, int populationCount) {
    CellBuffer::reset(nsCount, ssCount, populationCount);
    clearSlots(incoming_, populationCount);
    clearSlots(outgoing_, populationCount);
}

void MonoPopBuffer::addIncomingGenotype(int i, const Genotype& genotype, double size) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= incoming_.size()) incoming_.resize(i + 1);
    incoming_[i].append(genotype, size);
}

void MonoPopBuffer::addOutgoingGenotype(int i, const Genotype& genotype, double size) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoing_.size()) outgoing_.resize(i + 1);
    outgoing_[i].append(genotype, size);
}

void MonoPopBuffer::addGenotypeSlot(const GenotypeList& genotypes) {
    GenotypeSlots slot;
    for (const Genotype& genotype : genotypes) slot.append(genotype, 0.0);
    incoming_.push_back(std::move(slot));
    if (outgoing_.size() < incoming_.size()) outgoing_.resize(incoming_.size());
}

const MonoPopBuffer::GenotypeSlots& MonoPopBuffer::incomingGenotypes(int i) const { return slotOrEmpty(incoming_, i); }

const MonoPopBuffer::GenotypeSlots& MonoPopBuffer::outgoingGenotypes(int i) const { return slotOrEmpty(outgoing_, i); }

SpectraBuffer::SpectraBuffer(int nsCount, int ssCount, int populationCount)
    : CellBuffer(nsCount, ssCount, populationCount) {
    SpectraBuffer::reset(nsCount, ssCount, populationCount);
}

void SpectraBuffer::reset(int nsCount, int ssCount, int populationCount) {
    CellBuffer::reset(nsCount, ssCount, populationCount);
    const auto count = static_cast<std::size_t>(std::max(populationCount, 0));
    clearSlots(incoming_, populationCount);
    outgoing_.assign(count, 0.0);
    clearSlots(incomingByValue_, populationCount);
    clearSlots(outgoingByValue_, populationCount);
    chemotaxisOutgoing_.assign(count, 0.0);
}

void SpectraBuffer::release() {
    for (auto& records : incoming_) records.clear();
}

void SpectraBuffer::addIncomingRecord(int i, std::shared_ptr<const PopulationGenome> genome, double amount,
                                      uint8_t kind) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= incoming_.size()) incoming_.resize(i + 1);
    incoming_[i].push_back(MigrantRecord{kind, amount, std::move(genome)});
}

void SpectraBuffer::addIncomingByValue(int i, float value, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= incomingByValue_.size()) incomingByValue_.resize(i + 1);
    incomingByValue_[i].add(value, amount);
}

void SpectraBuffer::addOutgoingByValue(int i, float value, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoingByValue_.size()) outgoingByValue_.resize(i + 1);
    outgoingByValue_[i].add(value, amount);
}

void SpectraBuffer::addPopulationSlot(std::shared_ptr<const PopulationGenome> genome) {
    outgoing_.push_back(0.0);
    incoming_.emplace_back();
    incoming_.back().push_back(MigrantRecord{MigrantRecord::CARRIED, 0.0, std::move(genome)});
    incomingByValue_.emplace_back();
    outgoingByValue_.emplace_back();
    chemotaxisOutgoing_.push_back(0.0);
}

double SpectraBuffer::getOutgoing(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < outgoing_.size() ? outgoing_[i] : 0.0;
}

void SpectraBuffer::setOutgoing(int i, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= outgoing_.size()) outgoing_.resize(i + 1, 0.0);
    outgoing_[i] = amount;
}

double SpectraBuffer::getChemotaxisOutgoing(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < chemotaxisOutgoing_.size() ? chemotaxisOutgoing_[i] : 0.0;
}

void SpectraBuffer::setChemotaxisOutgoing(int i, double amount) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= chemotaxisOutgoing_.size()) chemotaxisOutgoing_.resize(i + 1, 0.0);
    chemotaxisOutgoing_[i] = amount;
}

const std::vector<MigrantRecord>& SpectraBuffer::getIncoming(int i) const { return slotOrEmpty(incoming_, i); }

const ValueAmounts& SpectraBuffer::getIncomingByValue(int i) const { return slotOrEmpty(incomingByValue_, i); }

const ValueAmounts& SpectraBuffer::getOutgoingByValue(int i) const { return slotOrEmpty(outgoingByValue_, i); }
