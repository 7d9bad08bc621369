#pragma once

#include <cstddef>
#include <vector>

// Sizes of every registry entry summed over the lattice, one row per held
// step: built by the population-size writer of a swap and read by the global
// concentration writer later in the same swap.
class PopulationTotals {
public:
    void reset(std::size_t rows, std::size_t columns) {
        rows_ = rows;
        columns_ = columns;
        values_.assign(rows * columns, 0.0);
    }
    void release() { reset(0, 0); }

    template <class Archive>
    void serialize(Archive& archive) {
        archive(rows_, columns_, values_);
    }
    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    double* row(std::size_t r) { return values_.data() + r * columns_; }
    const double* row(std::size_t r) const { return values_.data() + r * columns_; }
    // 0 outside the table.
    double at(std::size_t r, std::size_t c) const { return r < rows_ && c < columns_ ? values_[r * columns_ + c] : 0.0; }

private:
    std::size_t rows_ = 0, columns_ = 0;
    std::vector<double> values_;
};
