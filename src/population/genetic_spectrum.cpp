#include "population/genetic_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>

namespace {

// The prefix is added only when a gene is constructed from a name; setName stores its text
// unchanged, and copies take over the finished name.
std::string storedName(int type, const std::string& name) {
    return type == GeneticSpectrumVector::PRODUCTION_TYPE ? "P" + name : name;
}

// insertAllele shifts arrays within themselves, so the ranges may overlap and memcpy would not do.
// A zero count is skipped because an empty source may have a null pointer.
void copyFloats(float* to, const float* from, std::size_t count) {
    if (count > 0) std::memmove(to, from, count * sizeof(float));
}

} // namespace

GeneticSpectrumVector::Description* GeneticSpectrumVector::newDescription(int number, int type,
                                                                       const std::string& name) {
    auto* description = new Description;
    description->name = storedName(type, name);
    description->type = type;
    description->number = number;
    return description;
}

GeneticSpectrumVector::Description* GeneticSpectrumVector::share(Description* description) noexcept {
    if (description != nullptr) description->holders.fetch_add(1, std::memory_order_relaxed);
    return description;
}

void GeneticSpectrumVector::dropDescription() noexcept {
    // The last holder deletes it; every write by an earlier holder happens
    // before that.
    if (description_ != nullptr && description_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete description_;
    }
    description_ = nullptr;
}

GeneticSpectrumVector::Description& GeneticSpectrumVector::ownDescription() {
    if (description_->holders.load(std::memory_order_acquire) != 1) {
        const Description& shared = *description_;
        auto* own = new Description;
        own->name = shared.name;
        own->type = shared.type;
        own->number = shared.number;
        own->minValue = shared.minValue;
        own->maxValue = shared.maxValue;
        own->tolerance = shared.tolerance;
        dropDescription();
        description_ = own;
    }
    return *description_;
}

GeneticSpectrumVector::GeneticSpectrumVector() : description_(new Description) {}

GeneticSpectrumVector::GeneticSpectrumVector(int number, float value, int type, const std::string& name)
    : description_(newDescription(number, type, name)) {
    const float one = 1.0f;
    assignAlleles(&value, &one, 1);
}

GeneticSpectrumVector::GeneticSpectrumVector(int number, const std::vector<float>& values,
                                             const std::vector<float>& frequencies, int type,
                                             const std::string& name)
    : description_(newDescription(number, type, name)) {
    const std::size_t paired = std::min(values.size(), frequencies.size());
    if (values.size() != frequencies.size()) {
        std::cerr << "Warning! Gene " << getName() << ": " << values.size() << " allele values but "
                  << frequencies.size() << " frequencies; the unpaired entries are dropped\n";
    }
    assignAlleles(values.data(), frequencies.data(), paired);
    float sum = 0.0f;
    for (float f : getFrequencies()) sum += f;
    if (sum != 0.0f) {
        for (float& f : this->frequencies()) f /= sum;
    }
}

GeneticSpectrumVector::GeneticSpectrumVector(const GeneticSpectrumVector& other)
    : description_(share(other.description_)) {
    assignAlleles(other.valueData(), other.frequencyData(), other.count_);
}

GeneticSpectrumVector& GeneticSpectrumVector::operator=(const GeneticSpectrumVector& other) {
    if (this == &other) return *this;
    // A gene overwritten by a copy of the same gene keeps its share.
    if (description_ != other.description_) {
        dropDescription();
        description_ = share(other.description_);
    }
    assignAlleles(other.valueData(), other.frequencyData(), other.count_);
    return *this;
}

GeneticSpectrumVector::GeneticSpectrumVector(GeneticSpectrumVector&& other) noexcept
    : description_(std::exchange(other.description_, nullptr)) {
    takeAlleles(other);
}

GeneticSpectrumVector& GeneticSpectrumVector::operator=(GeneticSpectrumVector&& other) noexcept {
    if (this == &other) return *this;
    dropDescription();
    description_ = std::exchange(other.description_, nullptr);
    takeAlleles(other);
    return *this;
}

// The own block is released first, so `other` must be a different object; the move assignment
// checks that before calling.
void GeneticSpectrumVector::takeAlleles(GeneticSpectrumVector& other) noexcept {
    release();
    if (other.onHeap()) {
        // The block changes hands; the other gene is left empty.
        heap_ = other.heap_;
        capacity_ = other.capacity_;
        count_ = other.count_;
        // With its capacity back at the inline size the other gene no longer counts as a heap
        // owner, so its destructor does not delete the block that was handed over.
        other.capacity_ = INLINE_ALLELES;
        other.count_ = 0;
    } else {
        count_ = other.count_;
        // The whole inline buffer is copied because the frequencies start at INLINE_ALLELES, not
        // right after the last used value.
        copyFloats(inline_, other.inline_, 2 * INLINE_ALLELES);
        other.count_ = 0;
    }
}

GeneticSpectrumVector::~GeneticSpectrumVector() {
    release();
    dropDescription();
}

void GeneticSpectrumVector::release() noexcept {
    if (onHeap()) delete[] heap_;
    capacity_ = INLINE_ALLELES;
    count_ = 0;
}

// Growth changes where the frequencies begin: going from capacity 8 to 16 moves their start from
// offset 8 to 16, hence two separate copies. The old block may go only after both, and `count_` is
// saved because release() zeroes it.
void GeneticSpectrumVector::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    float* block = new float[2 * capacity];
    copyFloats(block, valueData(), count_);
    copyFloats(block + capacity, frequencyData(), count_);
    const std::uint32_t count = count_;
    release();
    heap_ = block;
    capacity_ = static_cast<std::uint32_t>(capacity);
    count_ = count;
}

// The sources must not point into this object's own storage, since release() may free it before
// the copy.
void GeneticSpectrumVector::assignAlleles(const float* values, const float* frequencies, std::size_t count) {
    // A spectrum that fits in the object goes back there; a larger one keeps
    // its block when that is big enough.
    if (count <= INLINE_ALLELES || count > capacity_) release();
    reserve(count);
    copyFloats(valueData(), values, count);
    copyFloats(frequencyData(), frequencies, count);
    count_ = static_cast<std::uint32_t>(count);
}

void GeneticSpectrumVector::insertAllele(std::size_t position, float value, float frequency) {
    // Doubling keeps repeated insertions cheap. The data pointers are fetched afterwards because
    // reserve() may move the arrays.
    if (count_ == capacity_) reserve(2 * std::size_t{capacity_});
    float* values = valueData();
    float* frequencies = frequencyData();
    // The tail moves up one place to open a gap; at position == count_ nothing moves and the
    // allele is appended.
    copyFloats(values + position + 1, values + position, count_ - position);
    copyFloats(frequencies + position + 1, frequencies + position, count_ - position);
    values[position] = value;
    frequencies[position] = frequency;
    ++count_;
}

void GeneticSpectrumVector::addValue(float value, float weight, int /*flag*/) {
    const float t = description_->tolerance;
    const float* values = valueData();
    if (count_ == 0 || value > values[count_ - 1] + t) {
        insertAllele(count_, value, weight);
    } else if (value < values[0] - t) {
        insertAllele(0, value, weight);
    } else {
        for (std::size_t i = 0; i < count_; ++i) {
            const float a = values[i];
            if (a - t > value) {
                insertAllele(i, value, weight);
                break;
            }
            if (a - t <= value && value <= a + t) {
                frequencyData()[i] += weight;
                break;
            }
        }
    }
    const float scale = weight + 1.0f;
    for (float& f : frequencies()) f /= scale;
}

void GeneticSpectrumVector::addMutantValue(float /*fromValue*/, float toValue, float weight) {
    addValue(toValue, weight);
}

void GeneticSpectrumVector::merge(const GeneticSpectrumVector& other, float x) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (std::isnan(x) || x == -1.0f || x == -infinity) return;
    // The own population is empty: the mixture is the other spectrum alone.
    const bool otherOnly = x == infinity;
    const float denominator = 1.0f + x;
    auto ownShare = [&](float fs) { return otherOnly ? 0.0f : fs / denominator; };
    auto otherShare = [&](float fo) { return otherOnly ? fo : x * fo / denominator; };

    const float* sv = valueData();
    const float* sf = frequencyData();
    const float* ov = other.valueData();
    const float* of = other.frequencyData();
    const std::size_t n = count_;
    const std::size_t m = other.count_;
    const float tolerance = description_->tolerance;

    // The mixture is built apart (`other` may be this very spectrum), on the
    // stack when it is small.
    constexpr std::size_t kOnStack = 16;
    std::array<float, 2 * kOnStack> small;
    std::vector<float> large;
    float* values = small.data();
    if (n + m > kOnStack) {
        large.resize(2 * (n + m));
        values = large.data();
    }
    float* frequencies = values + (n + m);
    std::size_t k = 0;
    auto put = [&](float value, float frequency) {
        values[k] = value;
        frequencies[k] = frequency;
        ++k;
    };

    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i == n) {
            for (; j < m; ++j) put(ov[j], otherShare(of[j]));
            break;
        }
        if (j == m) {
            for (; i < n; ++i) put(sv[i], ownShare(sf[i]));
            break;
        }
        const float c = sv[i];
        const float d = ov[j];
        if (std::fabs(c - d) <= tolerance) {
            put(c, otherOnly ? of[j] : (sf[i] + x * of[j]) / denominator);
            ++i;
            ++j;
        } else if (c < d) {
            put(c, ownShare(sf[i]));
            ++i;
        } else {
            put(d, otherShare(of[j]));
            ++j;
        }
    }
    assignAlleles(values, frequencies, k);
}

float GeneticSpectrumVector::getDominantValue() const {
    if (count_ == 0) return 0.0f;
    const float* frequencies = frequencyData();
    float best = 0.0f;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // The strict comparison lets the lowest value win a tie, and index 0 stands when no
        // frequency is positive.
        if (frequencies[i] > best) {
            best = frequencies[i];
            bestIndex = i;
        }
    }
    return valueData()[bestIndex];
}

float GeneticSpectrumVector::getValueAt(int fromTop, int index) const {
    const int n = static_cast<int>(count_);
    if (n == 0) return 0.0f;
    const float* values = valueData();
    // Counting from the top starts at 1: of three alleles, index 1 gives values[2] and index 2
    // gives values[1]. Indexes outside the range fall back to the lowest value here and to the
    // highest in the count from the bottom.
    if (fromTop == 1) return (index > 0 && index < n) ? values[n - index] : values[0];
    return (index >= 0 && index < n) ? values[index] : values[n - 1];
}

// Walks the cumulative frequencies until they reach x, expected in 0..1. With frequencies 0.2 and
// 0.8, x = 0.5 picks the second value.
float GeneticSpectrumVector::sampleValue(float x) const {
    if (count_ == 0) return 0.0f;
    const float* values = valueData();
    const float* frequencies = frequencyData();
    float sum = 0.0f;
    for (std::size_t i = 0; i < count_; ++i) {
        sum += frequencies[i];
        if (sum >= x) return values[i];
    }
    // Rounding can leave the total slightly below x; the highest value then stands in.
    return values[count_ - 1];
}

void GeneticSpectrumVector::makeMonomorphic(float value) {
    const float one = 1.0f;
    // `value` is a by-value parameter, so it outlives the release of the old alleles even if it
    // was read from them.
    assignAlleles(&value, &one, 1);
}
