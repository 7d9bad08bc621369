#include "population/substrate_amounts.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

SubstrateAmounts::SubstrateAmounts() : heap_(nullptr) {}

SubstrateAmounts::SubstrateAmounts(std::size_t nsCount, std::size_t ssCount)
    : heap_(nullptr), nsCount_(static_cast<std::uint32_t>(nsCount)), ssCount_(static_cast<std::uint32_t>(ssCount)) {
    if (!held()) heap_ = new std::byte[bytes()];
    std::byte* at = block();
    for (std::size_t i = 0; i < ssCount; ++i, at += sizeof(double)) new (at) double(0.0);
    for (std::size_t i = 0; i < nsCount + ssCount; ++i, at += sizeof(float)) new (at) float(0.0f);
}

SubstrateAmounts::SubstrateAmounts(const SubstrateAmounts& other) : SubstrateAmounts(other.nsCount_, other.ssCount_) {
    if (bytes() != 0) std::memcpy(block(), other.block(), bytes());
}

SubstrateAmounts::SubstrateAmounts(SubstrateAmounts&& other) noexcept
    : heap_(nullptr), nsCount_(other.nsCount_), ssCount_(other.ssCount_) {
    if (held()) {
        std::memcpy(inline_, other.inline_, bytes());
    } else {
        heap_ = std::exchange(other.heap_, nullptr);
    }
    other.nsCount_ = other.ssCount_ = 0;
}

SubstrateAmounts& SubstrateAmounts::operator=(const SubstrateAmounts& other) {
    if (this != &other) *this = SubstrateAmounts(other);
    return *this;
}

SubstrateAmounts& SubstrateAmounts::operator=(SubstrateAmounts&& other) noexcept {
    if (this == &other) return *this;
    if (!held()) delete[] heap_;
    nsCount_ = other.nsCount_;
    ssCount_ = other.ssCount_;
    if (held()) {
        std::memcpy(inline_, other.inline_, bytes());
    } else {
        heap_ = std::exchange(other.heap_, nullptr);
    }
    other.nsCount_ = other.ssCount_ = 0;
    return *this;
}

SubstrateAmounts::~SubstrateAmounts() {
    if (!held()) delete[] heap_;
}

std::size_t SubstrateAmounts::bytes() const {
    return ssCount_ * sizeof(double) + (std::size_t{nsCount_} + ssCount_) * sizeof(float);
}

void SubstrateAmounts::save(CheckpointWriter& archive) const {
    const std::span<const double> p = produced();
    const std::span<const float> n = nsDemand();
    const std::span<const float> s = ssDemand();
    archive(std::vector<double>(p.begin(), p.end()), std::vector<float>(n.begin(), n.end()),
            std::vector<float>(s.begin(), s.end()));
}

void SubstrateAmounts::load(CheckpointReader& archive) {
    std::vector<double> p;
    std::vector<float> n;
    std::vector<float> s;
    archive(p, n, s);
    if (p.size() != s.size()) throw cereal::Exception("produced and demand lists of different lengths");
    *this = SubstrateAmounts(n.size(), s.size());
    std::copy(p.begin(), p.end(), produced().begin());
    std::copy(n.begin(), n.end(), nsDemand().begin());
    std::copy(s.begin(), s.end(), ssDemand().begin());
}
