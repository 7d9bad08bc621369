#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "core/checkpoint_archive.h"

// What a population produced for release at its next step, per specific
// substrate, and the volume it asks for, per nonspecific and per specific
// substrate. Every cell holds one of these per population, so the three lists
// lie in one block: the doubles first, then the two lists of floats. Their
// lengths are the substrate counts the amounts were made for. A block as
// small as that of one specific and two nonspecific substrates lies in the
// object itself, so that reading it reads no other place in memory.
class SubstrateAmounts {
public:
    SubstrateAmounts();
    // Every amount 0.
    SubstrateAmounts(std::size_t nsCount, std::size_t ssCount);
    SubstrateAmounts(const SubstrateAmounts& other);
    SubstrateAmounts& operator=(const SubstrateAmounts& other);
    SubstrateAmounts(SubstrateAmounts&& other) noexcept;
    SubstrateAmounts& operator=(SubstrateAmounts&& other) noexcept;
    ~SubstrateAmounts();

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
    // Blocks of up to this many bytes lie in the object.
    static constexpr std::size_t kInline = 3 * sizeof(double);
    bool held() const { return bytes() <= kInline; }
    std::byte* block() const { return held() ? const_cast<std::byte*>(inline_) : heap_; }
    // The first of `count` objects at `offset` bytes into the block; null
    // for none.
    template <class T>
    T* objectsAt(std::size_t offset, std::size_t count) const {
        return count == 0 ? nullptr : std::launder(reinterpret_cast<T*>(block() + offset));
    }
    double* producedData() const { return objectsAt<double>(0, ssCount_); }
    float* nsDemandData() const { return objectsAt<float>(ssCount_ * sizeof(double), nsCount_); }
    float* ssDemandData() const {
        return objectsAt<float>(ssCount_ * sizeof(double) + nsCount_ * sizeof(float), ssCount_);
    }

    // The block: in the object when it fits, else on the heap.
    union {
        alignas(double) std::byte inline_[kInline];
        std::byte* heap_;
    };
    std::uint32_t nsCount_ = 0;
    std::uint32_t ssCount_ = 0;
};
