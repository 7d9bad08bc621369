#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "core/checkpoint_archive.h"

// What a population produced for release at its next step, per specific
// substrate, and the volume it asks for, per nonspecific and per specific
// substrate. Every cell holds one of these per population, so the three lists
// lie in one block: the doubles first, then the two lists of floats. Their
// lengths are the substrate counts the amounts were made for.
class SubstrateAmounts {
public:
    SubstrateAmounts() = default;
    // Every amount 0.
    SubstrateAmounts(std::size_t nsCount, std::size_t ssCount);
    SubstrateAmounts(const SubstrateAmounts& other);
    SubstrateAmounts& operator=(const SubstrateAmounts& other);
    SubstrateAmounts(SubstrateAmounts&& other) noexcept = default;
    SubstrateAmounts& operator=(SubstrateAmounts&& other) noexcept = default;

    std::span<double> produced() { return {producedData(), ssCount_}; }
    std::span<const double> produced() const { return {producedData(), ssCount_}; }
    std::span<float> nsDemand() { return {nsDemandData(), nsCount_}; }
    std::span<const float> nsDemand() const { return {nsDemandData(), nsCount_}; }
    std::span<float> ssDemand() { return {ssDemandData(), ssCount_}; }
    std::span<const float> ssDemand() const { return {ssDemandData(), ssCount_}; }

    // The checkpoint form: the three lists, each as a list of its own. A
    // checkpoint whose produced and specific demand lists differ in length
    // is refused as damaged.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);

private:
    std::size_t bytes() const;
    // The first of `count` objects at `offset` bytes into the block; null
    // for none.
    template <class T>
    T* objectsAt(std::size_t offset, std::size_t count) const {
        return count == 0 ? nullptr : std::launder(reinterpret_cast<T*>(block_.get() + offset));
    }
    double* producedData() const { return objectsAt<double>(0, ssCount_); }
    float* nsDemandData() const { return objectsAt<float>(ssCount_ * sizeof(double), nsCount_); }
    float* ssDemandData() const {
        return objectsAt<float>(ssCount_ * sizeof(double) + nsCount_ * sizeof(float), ssCount_);
    }

    std::unique_ptr<std::byte[]> block_;
    std::uint32_t nsCount_ = 0;
    std::uint32_t ssCount_ = 0;
};
