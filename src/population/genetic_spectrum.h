#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One gene of a polymorphic population: which gene it is (number, type code,
// display name), the bounds used when a mutant value is drawn, and the
// tolerance within which two allelic values count as the same allele.
// The allele spectrum itself lives in the concrete kind below.
class GeneticSpectrum {
public:
    static constexpr float DEFAULT_MIN_VALUE = 0.05f;
    static constexpr float DEFAULT_MAX_VALUE = 100.0f;
    static constexpr float DEFAULT_TOLERANCE = 0.01f;

    // Type code of production genes; their names carry a leading "P".
    static constexpr int PRODUCTION_TYPE = 2;

    GeneticSpectrum(int number, int type, std::string name);
    GeneticSpectrum(const GeneticSpectrum&) = default;
    GeneticSpectrum& operator=(const GeneticSpectrum&) = default;
    GeneticSpectrum(GeneticSpectrum&&) noexcept = default;
    GeneticSpectrum& operator=(GeneticSpectrum&&) noexcept = default;

    // The declaration order below is the order of the virtual table.

    // Adds allele `value` carried by a share `weight` of the population,
    // relative to the existing population. `flag` is accepted and ignored.
    virtual void addValue(float value, float weight, int flag = 0) = 0;
    // Mixes `other` in, weighted by other size / own size.
    virtual void merge(const GeneticSpectrum& other, float weight) = 0;
    // Same as addValue of toValue; fromValue is not used.
    virtual void addMutantValue(float fromValue, float toValue, float weight) = 0;
    virtual ~GeneticSpectrum() = default;

    virtual void setMinValue(float value) { minValue_ = value; }
    virtual void setMaxValue(float value) { maxValue_ = value; }
    virtual void setTolerance(float value) { tolerance_ = value; }
    virtual void setName(const std::string& name) { name_ = name; }
    virtual void setType(int type) { type_ = type; }

    virtual float getMinValue() const { return minValue_; }
    virtual float getMaxValue() const { return maxValue_; }
    // First value of highest frequency.
    virtual float getDominantValue() const = 0;
    virtual float getTolerance() const { return tolerance_; }
    virtual std::string getName() const { return name_; }
    virtual int getType() const { return type_; }

    int getNumber() const { return number_; }
    void setNumber(int number) { number_ = number; }

protected:
    std::string name_;
    int type_;
    float minValue_ = DEFAULT_MIN_VALUE;
    float maxValue_ = DEFAULT_MAX_VALUE;
    float tolerance_ = DEFAULT_TOLERANCE;
    int number_;
};

// The allele spectrum as two parallel lists: values in ascending order (kept
// apart by more than the tolerance) and the share of the population carrying
// each, summing to 1. Every operation is a linear scan; insertions keep the
// order, so nothing is ever re-sorted.
class GeneticSpectrumVector : public GeneticSpectrum {
public:
    // A monomorphic gene: one value with frequency 1.
    GeneticSpectrumVector(int number, float value, int type, const std::string& name);
    // Values must be ascending. Frequencies are scaled to sum 1 unless their
    // sum is exactly 0. Lists of unequal length are paired by position and
    // the unpaired tail is dropped with a warning on the error stream.
    GeneticSpectrumVector(int number, std::vector<float> values, std::vector<float> frequencies, int type,
                          const std::string& name);
    // Copies keep the stored name as it is (no second "P").
    // An empty gene, filled by a checkpoint.
    GeneticSpectrumVector() : GeneticSpectrumVector(0, std::vector<float>{}, std::vector<float>{}, 0, "") {}
    GeneticSpectrumVector(const GeneticSpectrumVector&) = default;
    GeneticSpectrumVector& operator=(const GeneticSpectrumVector&) = default;
    GeneticSpectrumVector(GeneticSpectrumVector&&) noexcept = default;
    GeneticSpectrumVector& operator=(GeneticSpectrumVector&&) noexcept = default;

    void addValue(float value, float weight, int flag = 0) override;
    // `other` must be a GeneticSpectrumVector; any other kind leaves this
    // spectrum unchanged.
    void merge(const GeneticSpectrum& other, float weight) override;
    void addMutantValue(float fromValue, float toValue, float weight) override;
    ~GeneticSpectrumVector() override = default;
    // 0 for a spectrum without values.
    float getDominantValue() const override;
    virtual int getValuesCount() const { return static_cast<int>(values_.size()); }

    // Size-weighted mixture with `other`: a value's new frequency is
    // (own + weight * other) / (1 + weight). An infinite weight (the own
    // population is empty) yields the other spectrum, own-only values kept at
    // frequency 0; a weight that is not a number or equals -1 changes nothing.
    void merge(const GeneticSpectrumVector& other, float weight);

    // fromTop == 1: the index-th largest value for 0 < index < count, else the
    // smallest. Otherwise: the value at 0-based position index when valid,
    // else the largest. 0 for a spectrum without values.
    float getValueAt(int fromTop, int index) const;
    // The first value (ascending) at which the running sum of frequencies
    // reaches x; the largest value when none does. 0 without values.
    float sampleValue(float x) const;

    const std::vector<float>& getValues() const { return values_; }
    const std::vector<float>& getFrequencies() const { return frequencies_; }
    // Direct access for the code that rewrites frequencies in place
    // (selection, transport merges). Callers keep both lists the same length
    // and the values ascending.
    std::vector<float>& values() { return values_; }
    std::vector<float>& frequencies() { return frequencies_; }

    // Replaces the spectrum by a single value with frequency 1.
    void makeMonomorphic(float value);

    template <class Archive>
    void serialize(Archive& archive) {
        archive(name_, type_, minValue_, maxValue_, tolerance_, number_, values_, frequencies_);
    }

private:
    std::vector<float> values_;
    std::vector<float> frequencies_;
};
