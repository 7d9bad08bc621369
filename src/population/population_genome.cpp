#include "population/population_genome.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "core/checkpoint_types.h"

namespace {

// Gene numbers are printed counted from 1; widened so that no number overflows.
long long shown(int number) { return static_cast<long long>(number) + 1; }

// With distinct numbers up to 30 the largest possible mask is 2^31 - 1, which still fits a signed
// 32-bit integer.
bool numberInRange(int number) { return number >= 0 && number <= PopulationGenome::MAX_GENE_NUMBER; }

// The masks are sums of 2^number. Wrapping arithmetic keeps a sum that runs
// past 32 bits (only possible with repeated numbers) well defined.
int32_t shiftedMask(int32_t mask, int number, bool add) {
    // The shift is defined only for numbers 0..31, so a number must be range-checked before it
    // gets here. Example: mask 5 (genes 0 and 2) plus number 1 gives 7; taking number 2 away then
    // gives 3.
    const uint32_t bit = uint32_t{1} << number;
    const uint32_t value = static_cast<uint32_t>(mask);
    return static_cast<int32_t>(add ? value + bit : value - bit);
}

void reportOutOfRange(int type, int number) {
    std::cerr << "Gene number out of range: type = " << type << ", num = " << shown(number) << " (allowed 1.."
              << PopulationGenome::MAX_GENE_NUMBER + 1 << ")\n";
}

void reportNoSuchType(int type) { std::cerr << "No such type of gene: type = " << type << "\n"; }

void reportNoSuchGene(int type, int number) {
    std::cerr << "No such gene: type = " << type << ", num = " << shown(number) << "\n";
}

// Calling an empty std::function throws, so a lookup that was not supplied is answered with -1
// here.
int nameOrIndex(const std::function<int(const std::string&)>& lookup, const std::string& name) {
    return lookup ? lookup(name) : -1;
}

} // namespace

// Resolves both names to indexes and delegates. An unknown name does not stop construction: its -1
// is stored in the identifier.
PopulationGenome::PopulationGenome(const std::string& trophicName, const std::string& synthesisName,
                                   const GeneList& nGenes, const GeneList& sGenes, const GeneList& pGenes,
                                   const GeneList& iGenes, const GeneList& chGenes, const StrategyIndexLookup& lookup)
    : PopulationGenome(nameOrIndex(lookup.trophicIndex, trophicName.empty() ? "SYMBIOTIC" : trophicName),
                       nameOrIndex(lookup.synthesisIndex, synthesisName.empty() ? "SIMPLE" : synthesisName),
                       nGenes, sGenes, pGenes, iGenes, chGenes) {}

PopulationGenome::PopulationGenome(int trophicIndex, int synthesisIndex, const GeneList& nGenes,
                                   const GeneList& sGenes, const GeneList& pGenes, const GeneList& iGenes,
                                   const GeneList& chGenes) {
    id_.trophicStrategyId = trophicIndex;
    id_.synthesisStrategyId = synthesisIndex;
    // The order of this list fixes the group indexes 0..4. The groups must be filled before the
    // masks, which are summed from them.
    fillGroups({&nGenes, &sGenes, &pGenes, &iGenes, &chGenes});
    recomputeMasks();
}

void PopulationGenome::fillGroups(const std::array<const GeneList*, GROUP_COUNT>& lists) {
    std::size_t total = 0;
    for (const GeneList* list : lists) total += list->size();
    genes_.reserve(total);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        for (const GeneticSpectrumVector& gene : *lists[g]) {
            if (numberInRange(gene.getNumber())) {
                genes_.push_back(gene);
            } else {
                reportOutOfRange(gene.getType(), gene.getNumber());
            }
        }
        groupEnds_[g] = static_cast<std::uint32_t>(genes_.size());
    }
}

void PopulationGenome::appendToGroup(int group, GeneticSpectrumVector gene) {
    genes_.insert(genes_.begin() + static_cast<std::ptrdiff_t>(groupEnd(group)), std::move(gene));
    for (int g = group; g < GROUP_COUNT; ++g) ++groupEnds_[g];
}

void PopulationGenome::save(CheckpointWriter& archive) const {
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const std::span<const GeneticSpectrumVector> genes = genesOf(g);
        archive(cereal::make_size_tag(static_cast<cereal::size_type>(genes.size())));
        for (const GeneticSpectrumVector& gene : genes) archive(gene);
    }
    archive(id_);
}

void PopulationGenome::load(CheckpointReader& archive) {
    genes_.clear();
    for (int g = 0; g < GROUP_COUNT; ++g) {
        cereal::size_type count = 0;
        archive(cereal::make_size_tag(count));
        for (cereal::size_type k = 0; k < count; ++k) {
            GeneticSpectrumVector gene;
            archive(gene);
            genes_.push_back(std::move(gene));
        }
        groupEnds_[g] = static_cast<std::uint32_t>(genes_.size());
    }
    archive(id_);
}

void PopulationGenome::recomputeMasks() {
    for (int g = 0; g < GROUP_COUNT; ++g) {
        int32_t mask = 0;
        for (const GeneticSpectrumVector& gene : genesOf(g)) mask = shiftedMask(mask, gene.getNumber(), true);
        maskOf(g) = mask;
    }
    id_.vMask = 0;
}

// Returns a reference so that callers can update the mask in place. It expects a group index, not
// a type code; whatever is not 0..3 ends up at the CH mask.
int32_t& PopulationGenome::maskOf(int group) {
    switch (group) {
    case 0: return id_.nMask;
    case 1: return id_.sMask;
    case 2: return id_.pMask;
    case 3: return id_.iMask;
    default: return id_.chMask;
    }
}

int PopulationGenome::groupOfType(int type) {
    if (type >= 0 && type <= 3) return type;
    if (type == 5) return 4;
    return -1;
}

int PopulationGenome::typeOfGroup(int group) { return group == 4 ? 5 : group; }

int PopulationGenome::findPosition(int group, int number) const {
    const std::span<const GeneticSpectrumVector> genes = genesOf(group);
    for (std::size_t k = 0; k < genes.size(); ++k) {
        if (genes[k].getNumber() == number) return static_cast<int>(k);
    }
    return -1;
}

const GeneticSpectrumVector* PopulationGenome::findGene(int type, int number) const {
    const int group = groupOfType(type);
    if (group < 0) return nullptr;
    const int position = findPosition(group, number);
    return position < 0 ? nullptr : &genesOf(group)[static_cast<std::size_t>(position)];
}

GeneticSpectrumVector* PopulationGenome::findGene(int type, int number) {
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Casting the const away is valid because this object is not const here.
    return const_cast<GeneticSpectrumVector*>(std::as_const(*this).findGene(type, number));
}

void PopulationGenome::append(const PopulationGenome& other, double otherSize, double ownSize) {
    if (!(id_ == other.id_)) {
        std::cerr << "Can't append: genomes have different IDs (nothing is done)\n";
        return;
    }
    // An empty own population makes the weight infinite: the mixture is then
    // the other spectrum alone. Two empty populations leave the spectra as
    // they are (the weight is not a number).
    const float weight = static_cast<float>(otherSize / ownSize);
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const std::span<GeneticSpectrumVector> own = genesOf(g);
        const std::span<const GeneticSpectrumVector> theirs = other.genesOf(g);
        const std::size_t paired = std::min(own.size(), theirs.size());
        for (std::size_t k = 0; k < paired; ++k) own[k].merge(theirs[k], weight);
    }
}

bool PopulationGenome::mutateGene(int type, int number, float fromValue, float toValue, float weight) {
    // findGene returns nullptr for a bad type as well as for a missing number; testing the type
    // first lets the message tell them apart.
    if (groupOfType(type) < 0) {
        reportNoSuchType(type);
        return false;
    }
    GeneticSpectrumVector* gene = findGene(type, number);
    if (gene == nullptr) {
        reportNoSuchGene(type, number);
        return false;
    }
    gene->addMutantValue(fromValue, toValue, weight);
    return true;
}

PopulationGenome PopulationGenome::monomorphicCopy() const {
    PopulationGenome copy(*this);
    for (GeneticSpectrumVector& gene : copy.genes_) gene.makeMonomorphic(gene.getDominantValue());
    copy.id_ = GenomeID{};
    copy.id_.trophicStrategyId = id_.trophicStrategyId;
    copy.id_.synthesisStrategyId = id_.synthesisStrategyId;
    copy.recomputeMasks();
    return copy;
}

int PopulationGenome::getAllelesNumber(int type, int number) const {
    if (groupOfType(type) < 0) {
        std::cerr << "PopulationGenome::getAllelesNumber: No such type of gene: type = " << type << "\n";
        return -2;
    }
    const GeneticSpectrumVector* gene = findGene(type, number);
    if (gene == nullptr) {
        std::cerr << "PopulationGenome::getAllelesNumber: No such gene: type = " << type << ", num = "
                  << shown(number) << "\n";
        return -1;
    }
    return gene->getValuesCount();
}

// Only type and number are checked here; fromTop and index go to the spectrum as given.
float PopulationGenome::getAlleleValue(int type, int number, int fromTop, int index) const {
    if (groupOfType(type) < 0) {
        reportNoSuchType(type);
        return -2.0f;
    }
    const GeneticSpectrumVector* gene = findGene(type, number);
    if (gene == nullptr) {
        reportNoSuchGene(type, number);
        return -1.0f;
    }
    return gene->getValueAt(fromTop, index);
}

float PopulationGenome::getDominantValue(int type, int number) const {
    // Narrower than groupOfType: types 3 and 5 have groups but are refused here like unknown ones.
    if (type < 0 || type > 2) {
        reportNoSuchType(type);
        return -2.0f;
    }
    const GeneticSpectrumVector* gene = findGene(type, number);
    if (gene == nullptr) {
        reportNoSuchGene(type, number);
        return -1.0f;
    }
    return gene->getDominantValue();
}

bool PopulationGenome::addGene(int type, int number, const std::vector<float>& values,
                               const std::vector<float>& frequencies) {
    const int group = groupOfType(type);
    if (group < 0) {
        reportNoSuchType(type);
        return false;
    }
    if (findPosition(group, number) >= 0) {
        std::cerr << "Already has such gene: type = " << type << ", num = " << shown(number) << "\n";
        return false;
    }
    if (!numberInRange(number)) {
        reportOutOfRange(type, number);
        return false;
    }
    const std::string name = "Type " + std::to_string(type) + ", sub " + std::to_string(shown(number)) +
                             " (TRANSFERRED)";
    appendToGroup(group, GeneticSpectrumVector(number, values, frequencies, type, name));
    maskOf(group) = shiftedMask(maskOf(group), number, true);
    return true;
}

void PopulationGenome::addGenes(GeneNumberLists& numbers, AlleleValueLists& values) {
    // First drop, with a message, every entry that cannot become a new gene;
    // a number listed twice is already there by the time its second entry
    // would be added.
    for (int g = 0; g < GROUP_COUNT; ++g) {
        std::vector<int>& list = numbers[g];
        std::vector<float>& valueList = values[g];
        std::size_t kept = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int number = list[k];
            bool repeated = findPosition(g, number) >= 0;
            for (std::size_t e = 0; e < kept && !repeated; ++e) repeated = list[e] == number;
            if (repeated) {
                std::cerr << "Already has such gene: type = " << g << ", num = " << shown(number) << "\n";
                continue;
            }
            if (!numberInRange(number)) {
                reportOutOfRange(g, number);
                continue;
            }
            if (k >= valueList.size()) {
                std::cerr << "No allele value for gene: type = " << g << ", num = " << shown(number) << "\n";
                continue;
            }
            list[kept] = number;
            valueList[kept] = valueList[k];
            ++kept;
        }
        list.resize(kept);
        valueList.resize(kept);
    }
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const int type = typeOfGroup(g);
        for (std::size_t k = 0; k < numbers[g].size(); ++k) {
            const int number = numbers[g][k];
            const std::string name = "Type " + std::to_string(g) + ", sub " + std::to_string(shown(number)) +
                                     " mult_transf";
            appendToGroup(g, GeneticSpectrumVector(number, values[g][k], type, name));
            maskOf(g) = shiftedMask(maskOf(g), number, true);
        }
    }
}

void PopulationGenome::deleteGenes(GeneNumberLists& numbers) {
    for (int g = 0; g < GROUP_COUNT; ++g) {
        std::vector<int>& list = numbers[g];
        std::size_t kept = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int number = list[k];
            const int position = findPosition(g, number);
            if (position < 0) {
                std::cerr << "Can't delete gene: type = " << g << ", num = " << shown(number)
                          << " (not in genome)\n";
                continue;
            }
            std::cerr << "Deleting gene: type = " << g << ", num = " << shown(number) << "\n";
            genes_.erase(genes_.begin() + static_cast<std::ptrdiff_t>(groupBegin(g)) + position);
            for (int later = g; later < GROUP_COUNT; ++later) --groupEnds_[later];
            maskOf(g) = shiftedMask(maskOf(g), number, false);
            list[kept++] = number;
        }
        list.resize(kept);
    }
}

std::vector<int> PopulationGenome::getGenesNumbers(int type, int start, int size) const {
    std::vector<int> result;
    const int group = groupOfType(type);
    if (group < 0) return result;
    const std::span<const GeneticSpectrumVector> genes = genesOf(group);
    const int count = static_cast<int>(genes.size());
    if (start >= count) {
        std::cerr << "PopulationGenome::getGenesNumbers: " << "start position " << start
                  << " greater than total number of genes " << count << "\n";
        return result;
    }
    if (start < 0 || size < 0) {
        std::cerr << "PopulationGenome::getGenesNumbers: " << "negative start position " << start
                  << " or part size " << size << "\n";
        return result;
    }
    if (static_cast<long long>(start) + size > count) {
        std::cerr << "PopulationGenome::getGenesNumbers: " << "exceeding chromosome length: part size " << size
                  << " + start position " << start << " greater than total number of genes " << count << "\n";
        return result;
    }
    result.reserve(static_cast<std::size_t>(size));
    for (int k = start; k < start + size; ++k) result.push_back(genes[k].getNumber());
    return result;
}
