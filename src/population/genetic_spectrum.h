#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One gene of a polymorphic population: which gene it is (number, type code,
// display name), the bounds used when a mutant value is drawn, the tolerance
// within which two allelic values count as the same allele, and its allele
// spectrum.
//
// The spectrum is two parallel lists: values in ascending order (kept apart by
// more than the tolerance) and the share of the population carrying each,
// summing to 1. Every operation is a linear scan; insertions keep the order,
// so nothing is ever re-sorted.
//
// Every cell of a lattice holds a copy of each gene of each population, so a
// gene is kept small: a gene of up to INLINE_ALLELES alleles holds both lists
// in the object itself, a larger one in a single block on the heap, and the
// description of the gene (name, type, number, bounds, tolerance), the same
// in every copy, is shared between the copies; a setter gives the gene a
// description of its own first.
class GeneticSpectrumVector {
public:
    static constexpr float DEFAULT_MIN_VALUE = 0.05f;
    static constexpr float DEFAULT_MAX_VALUE = 100.0f;
    static constexpr float DEFAULT_TOLERANCE = 0.01f;
    static constexpr std::uint32_t INLINE_ALLELES = 3;

    // Type code of production genes; their names carry a leading "P".
    static constexpr int PRODUCTION_TYPE = 2;

    // A monomorphic gene: one value with frequency 1.
    GeneticSpectrumVector(int number, float value, int type, const std::string& name);
    // Values must be ascending. Frequencies are scaled to sum 1 unless their
    // sum is exactly 0. Lists of unequal length are paired by position and
    // the unpaired tail is dropped with a warning on the error stream.
    GeneticSpectrumVector(int number, const std::vector<float>& values, const std::vector<float>& frequencies,
                          int type, const std::string& name);
    // An empty gene with the default bounds, filled by a checkpoint.
    GeneticSpectrumVector();
    // Copies keep the stored name as it is (no second "P"). A gene moved
    // from may only be assigned to or destroyed.
    GeneticSpectrumVector(const GeneticSpectrumVector& other);
    GeneticSpectrumVector& operator=(const GeneticSpectrumVector& other);
    GeneticSpectrumVector(GeneticSpectrumVector&& other) noexcept;
    GeneticSpectrumVector& operator=(GeneticSpectrumVector&& other) noexcept;
    ~GeneticSpectrumVector();

    // Adds allele `value` carried by a share `weight` of the population,
    // relative to the existing population. `flag` is accepted and ignored.
    void addValue(float value, float weight, int flag = 0);
    // Same as addValue of toValue; fromValue is not used.
    void addMutantValue(float fromValue, float toValue, float weight);
    // Size-weighted mixture with `other`: a value's new frequency is
    // (own + weight * other) / (1 + weight). An infinite weight (the own
    // population is empty) yields the other spectrum, own-only values kept at
    // frequency 0; a weight that is not a number or equals -1 changes nothing.
    void merge(const GeneticSpectrumVector& other, float weight);

    void setMinValue(float value) { ownDescription().minValue = value; }
    void setMaxValue(float value) { ownDescription().maxValue = value; }
    void setTolerance(float value) { ownDescription().tolerance = value; }
    void setName(const std::string& name) { ownDescription().name = name; }
    void setType(int type) { ownDescription().type = type; }
    void setNumber(int number) { ownDescription().number = number; }

    float getMinValue() const { return description_->minValue; }
    float getMaxValue() const { return description_->maxValue; }
    float getTolerance() const { return description_->tolerance; }
    const std::string& getName() const { return description_->name; }
    int getType() const { return description_->type; }
    int getNumber() const { return description_->number; }

    // First value of highest frequency; 0 for a spectrum without values.
    float getDominantValue() const;
    int getValuesCount() const { return static_cast<int>(count_); }

    // fromTop == 1: the index-th largest value for 0 < index < count, else the
    // smallest. Otherwise: the value at 0-based position index when valid,
    // else the largest. 0 for a spectrum without values.
    float getValueAt(int fromTop, int index) const;
    // The first value (ascending) at which the running sum of frequencies
    // reaches x; the largest value when none does. 0 without values.
    float sampleValue(float x) const;

    std::span<const float> getValues() const { return {valueData(), count_}; }
    std::span<const float> getFrequencies() const { return {frequencyData(), count_}; }
    // Direct access for the code that rewrites frequencies in place
    // (selection, transport merges).
    std::span<float> frequencies() { return {frequencyData(), count_}; }
    // Inserts an allele before position `position` (0..count); the caller
    // keeps the values ascending.
    void insertAllele(std::size_t position, float value, float frequency);

    // Replaces the spectrum by a single value with frequency 1.
    void makeMonomorphic(float value);

    // The checkpoint form: name, type, bounds, tolerance, number, then the
    // values and the frequencies as two lists.
    template <class Archive>
    void save(Archive& archive) const {
        const Description& d = *description_;
        archive(d.name, d.type, d.minValue, d.maxValue, d.tolerance, d.number,
                std::vector<float>(valueData(), valueData() + count_),
                std::vector<float>(frequencyData(), frequencyData() + count_));
    }
    template <class Archive>
    void load(Archive& archive) {
        Description& d = ownDescription();
        std::vector<float> values;
        std::vector<float> frequencies;
        archive(d.name, d.type, d.minValue, d.maxValue, d.tolerance, d.number, values, frequencies);
        assignAlleles(values.data(), frequencies.data(), values.size() < frequencies.size() ? values.size()
                                                                                             : frequencies.size());
    }

private:
    // Counted by the genes that share it; written only through a gene that
    // holds it alone.
    struct Description {
        std::string name;
        int type = 0;
        int number = 0;
        float minValue = DEFAULT_MIN_VALUE;
        float maxValue = DEFAULT_MAX_VALUE;
        float tolerance = DEFAULT_TOLERANCE;
        mutable std::atomic<std::uint32_t> holders{1};
    };
    static Description* newDescription(int number, int type, const std::string& name);
    // Takes a share of `description` (which may be null).
    static Description* share(Description* description) noexcept;
    // Gives up this gene's share.
    void dropDescription() noexcept;
    // The description, first copied when other genes hold it too.
    Description& ownDescription();

    bool onHeap() const { return capacity_ > INLINE_ALLELES; }
    float* valueData() { return onHeap() ? heap_ : inline_; }
    const float* valueData() const { return onHeap() ? heap_ : inline_; }
    // The frequencies follow the values, a capacity further on.
    float* frequencyData() { return valueData() + capacity_; }
    const float* frequencyData() const { return valueData() + capacity_; }
    // Room for at least `capacity` alleles, keeping the present ones.
    void reserve(std::size_t capacity);
    // Replaces the spectrum by `count` given alleles.
    void assignAlleles(const float* values, const float* frequencies, std::size_t count);
    // Moves the other gene's alleles here, leaving it without any.
    void takeAlleles(GeneticSpectrumVector& other) noexcept;
    // Back to the empty in-object storage.
    void release() noexcept;

    // Null only in a gene moved from.
    Description* description_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = INLINE_ALLELES;
    union {
        float inline_[2 * INLINE_ALLELES]{};
        float* heap_;
    };
};
