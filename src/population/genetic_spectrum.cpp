#include "population/genetic_spectrum.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>

namespace {

std::string storedName(int type, const std::string& name) {
    return type == GeneticSpectrum::PRODUCTION_TYPE ? "P" + name : name;
}

} // namespace

GeneticSpectrum::GeneticSpectrum(int number, int type, std::string name)
    : name_(std::move(name)), type_(type), number_(number) {}

GeneticSpectrumVector::GeneticSpectrumVector(int number, float value, int type, const std::string& name)
    : GeneticSpectrum(number, type, storedName(type, name)), values_{value}, frequencies_{1.0f} {}

GeneticSpectrumVector::GeneticSpectrumVector(int number, std::vector<float> values, std::vector<float> frequencies,
                                             int type, const std::string& name)
    : GeneticSpectrum(number, type, storedName(type, name)), values_(std::move(values)),
      frequencies_(std::move(frequencies)) {
    if (values_.size() != frequencies_.size()) {
        std::cerr << "Warning! Gene " << name_ << ": " << values_.size() << " allele values but "
                  << frequencies_.size() << " frequencies; the unpaired entries are dropped\n";
        const std::size_t paired = std::min(values_.size(), frequencies_.size());
        values_.resize(paired);
        frequencies_.resize(paired);
    }
    float sum = 0.0f;
    for (float f : frequencies_) sum += f;
    if (sum != 0.0f) {
        for (float& f : frequencies_) f /= sum;
    }
}

void GeneticSpectrumVector::addValue(float value, float weight, int /*flag*/) {
    const float t = tolerance_;
    if (values_.empty() || value > values_.back() + t) {
        values_.push_back(value);
        frequencies_.push_back(weight);
    } else if (value < values_.front() - t) {
        values_.insert(values_.begin(), value);
        frequencies_.insert(frequencies_.begin(), weight);
    } else {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const float a = values_[i];
            if (a - t > value) {
                values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(i), value);
                frequencies_.insert(frequencies_.begin() + static_cast<std::ptrdiff_t>(i), weight);
                break;
            }
            if (a - t <= value && value <= a + t) {
                frequencies_[i] += weight;
                break;
            }
        }
    }
    const float scale = weight + 1.0f;
    for (float& f : frequencies_) f /= scale;
}

void GeneticSpectrumVector::addMutantValue(float /*fromValue*/, float toValue, float weight) {
    addValue(toValue, weight);
}

void GeneticSpectrumVector::merge(const GeneticSpectrum& other, float weight) {
    if (const auto* spectrum = dynamic_cast<const GeneticSpectrumVector*>(&other)) merge(*spectrum, weight);
}

void GeneticSpectrumVector::merge(const GeneticSpectrumVector& other, float x) {
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (std::isnan(x) || x == -1.0f || x == -infinity) return;
    // The own population is empty: the mixture is the other spectrum alone.
    const bool otherOnly = x == infinity;
    const float denominator = 1.0f + x;
    auto ownShare = [&](float fs) { return otherOnly ? 0.0f : fs / denominator; };
    auto otherShare = [&](float fo) { return otherOnly ? fo : x * fo / denominator; };

    const std::vector<float>& ov = other.values_;
    const std::vector<float>& of = other.frequencies_;
    const std::size_t n = values_.size();
    const std::size_t m = ov.size();
    std::vector<float> values;
    std::vector<float> frequencies;
    values.reserve(n + m);
    frequencies.reserve(n + m);

    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i == n) {
            for (; j < m; ++j) {
                values.push_back(ov[j]);
                frequencies.push_back(otherShare(of[j]));
            }
            break;
        }
        if (j == m) {
            for (; i < n; ++i) {
                values.push_back(values_[i]);
                frequencies.push_back(ownShare(frequencies_[i]));
            }
            break;
        }
        const float c = values_[i];
        const float d = ov[j];
        if (std::fabs(c - d) <= tolerance_) {
            values.push_back(c);
            frequencies.push_back(otherOnly ? of[j] : (frequencies_[i] + x * of[j]) / denominator);
            ++i;
            ++j;
        } else if (c < d) {
            values.push_back(c);
            frequencies.push_back(ownShare(frequencies_[i]));
            ++i;
        } else {
            values.push_back(d);
            frequencies.push_back(otherShare(of[j]));
            ++j;
        }
    }
    // `other` may be this very spectrum: its lists are replaced only now.
    values_ = std::move(values);
    frequencies_ = std::move(frequencies);
}

float GeneticSpectrumVector::getDominantValue() const {
    if (values_.empty()) return 0.0f;
    float best = 0.0f;
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < frequencies_.size(); ++i) {
        if (frequencies_[i] > best) {
            best = frequencies_[i];
            bestIndex = i;
        }
    }
    return values_[bestIndex];
}

float GeneticSpectrumVector::getValueAt(int fromTop, int index) const {
    const int n = static_cast<int>(values_.size());
    if (n == 0) return 0.0f;
    if (fromTop == 1) return (index > 0 && index < n) ? values_[n - index] : values_.front();
    return (index >= 0 && index < n) ? values_[index] : values_.back();
}

float GeneticSpectrumVector::sampleValue(float x) const {
    if (values_.empty()) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        sum += frequencies_[i];
        if (sum >= x) return values_[i];
    }
    return values_.back();
}

void GeneticSpectrumVector::makeMonomorphic(float value) {
    values_.assign(1, value);
    frequencies_.assign(1, 1.0f);
}
