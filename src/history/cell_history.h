#pragma once

#include <cstddef>
#include <span>
#include <vector>

class Environment;

// Steps of variable length stored end to end: one growing buffer of values
// and the end offset of every step. Clearing keeps the storage, so a series
// that is emptied at every swap stops allocating once it has held its
// largest swap.
template <class T>
class RaggedSeries {
public:
    template <class Source>
    void appendStep(const Source& values) {
        values_.insert(values_.end(), values.begin(), values.end());
        ends_.push_back(values_.size());
    }
    // Appends a step whose values are pushed one by one through `push`.
    template <class Fill>
    void appendStepWith(Fill&& fill) {
        fill(values_);
        ends_.push_back(values_.size());
    }
    std::size_t steps() const { return ends_.size(); }
    std::span<const T> step(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return {values_.data() + begin, ends_[index] - begin};
    }
    void clear() {
        values_.clear();
        ends_.clear();
    }

private:
    std::vector<T> values_;
    std::vector<std::size_t> ends_;
};

// The recorded states of one cell since the last swap, oldest first: the
// population sizes in community order and the two substrate concentration
// lists. The three series always have the same length.
class CellHistory {
public:
    void record(const Environment& cell);
    std::size_t heldSteps() const { return sizes_.steps(); }
    std::span<const double> populationSizes(std::size_t step) const { return sizes_.step(step); }
    std::span<const float> nsConcentrations(std::size_t step) const { return ns_.step(step); }
    std::span<const float> ssConcentrations(std::size_t step) const { return ss_.step(step); }
    void clear();

private:
    RaggedSeries<double> sizes_;
    RaggedSeries<float> ns_;
    RaggedSeries<float> ss_;
};
