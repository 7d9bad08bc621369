#include "population/substrate_amounts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "core/checkpoint_types.h"

namespace {

using Doubles = std::vector<double>;
using Floats = std::vector<float>;

template <class T>
std::vector<T> listOf(std::span<const T> values) {
    return {values.begin(), values.end()};
}

// Amounts whose every value differs: produced k + 1, NS demand 10 + k, SS
// demand 20 + k.
SubstrateAmounts filled(std::size_t nsCount, std::size_t ssCount) {
    SubstrateAmounts amounts(nsCount, ssCount);
    for (std::size_t k = 0; k < ssCount; ++k) amounts.produced()[k] = double(k + 1);
    for (std::size_t k = 0; k < nsCount; ++k) amounts.nsDemand()[k] = float(10 + k);
    for (std::size_t k = 0; k < ssCount; ++k) amounts.ssDemand()[k] = float(20 + k);
    return amounts;
}

void expectFilled(const SubstrateAmounts& amounts, std::size_t nsCount, std::size_t ssCount, const char* how) {
    const SubstrateAmounts expected = filled(nsCount, ssCount);
    EXPECT_EQ(listOf(amounts.produced()), listOf(expected.produced())) << how << " " << nsCount << "/" << ssCount;
    EXPECT_EQ(listOf(amounts.nsDemand()), listOf(expected.nsDemand())) << how << " " << nsCount << "/" << ssCount;
    EXPECT_EQ(listOf(amounts.ssDemand()), listOf(expected.ssDemand())) << how << " " << nsCount << "/" << ssCount;
}

TEST(SubstrateAmounts, ListsAreSizedBySubstrateCountsAndCopiesAreIndependent) {
    SubstrateAmounts amounts(2, 3);
    EXPECT_EQ(listOf(std::as_const(amounts).produced()), (Doubles{0, 0, 0}));
    EXPECT_EQ(listOf(std::as_const(amounts).nsDemand()), (Floats{0, 0}));
    EXPECT_EQ(listOf(std::as_const(amounts).ssDemand()), (Floats{0, 0, 0}));

    // Blocks small enough to lie in the object and larger ones on the heap:
    // copies and moves keep every value, a copy is independent of its
    // source, and assigning replaces a block of either kind by the other.
    const std::pair<std::size_t, std::size_t> shapes[] = {{0, 0}, {2, 1}, {1, 1}, {4, 0}, {2, 3}, {5, 5}};
    for (const auto& [ns, ss] : shapes) {
        SubstrateAmounts source = filled(ns, ss);
        SubstrateAmounts copy = source;
        for (double& p : copy.produced()) p = -1;
        for (float& d : copy.nsDemand()) d = -1;
        expectFilled(source, ns, ss, "source of a copy");
        SubstrateAmounts moved = std::move(copy);
        EXPECT_TRUE(copy.produced().empty() && copy.nsDemand().empty());
        for (double p : moved.produced()) EXPECT_EQ(p, -1);
        for (const auto& [otherNs, otherSs] : shapes) {
            SubstrateAmounts target = filled(otherNs, otherSs);
            target = source;
            expectFilled(target, ns, ss, "copied over");
            SubstrateAmounts other = filled(otherNs, otherSs);
            other = std::move(target);
            expectFilled(other, ns, ss, "moved over");
        }
    }

    const SubstrateAmounts none;
    EXPECT_TRUE(none.produced().empty());
    EXPECT_TRUE(SubstrateAmounts(none).ssDemand().empty());
}

TEST(SubstrateAmounts, CheckpointFormIsThreeListsAndUnequalSpecificListsAreRefused) {
    SubstrateAmounts amounts(1, 2);
    amounts.produced()[1] = 3.5;
    amounts.nsDemand()[0] = 0.25f;
    amounts.ssDemand()[1] = 4;
    std::ostringstream written;
    {
        cereal::BinaryOutputArchive archive(written);
        archive(amounts);
    }
    std::ostringstream expected;
    {
        cereal::BinaryOutputArchive archive(expected);
        archive(Doubles{0, 3.5}, Floats{0.25f}, Floats{0, 4});
    }
    EXPECT_EQ(written.str(), expected.str());

    SubstrateAmounts loaded(4, 4);
    {
        std::istringstream in(written.str());
        cereal::BinaryInputArchive archive(in);
        archive(loaded);
    }
    EXPECT_EQ(listOf(std::as_const(loaded).produced()), (Doubles{0, 3.5}));
    EXPECT_EQ(listOf(std::as_const(loaded).nsDemand()), (Floats{0.25f}));
    EXPECT_EQ(listOf(std::as_const(loaded).ssDemand()), (Floats{0, 4}));

    std::ostringstream damaged;
    {
        cereal::BinaryOutputArchive archive(damaged);
        archive(Doubles{1}, Floats{}, Floats{0, 4});
    }
    std::istringstream in(damaged.str());
    cereal::BinaryInputArchive archive(in);
    EXPECT_THROW(archive(loaded), cereal::Exception);
}

} // namespace
