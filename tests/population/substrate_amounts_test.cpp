#include "population/substrate_amounts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/checkpoint_types.h"

namespace {

using Doubles = std::vector<double>;
using Floats = std::vector<float>;

template <class T>
std::vector<T> listOf(std::span<const T> values) {
    return {values.begin(), values.end()};
}

TEST(SubstrateAmounts, ListsAreSizedBySubstrateCountsAndCopiesAreIndependent) {
    SubstrateAmounts amounts(2, 3);
    EXPECT_EQ(listOf(std::as_const(amounts).produced()), (Doubles{0, 0, 0}));
    EXPECT_EQ(listOf(std::as_const(amounts).nsDemand()), (Floats{0, 0}));
    EXPECT_EQ(listOf(std::as_const(amounts).ssDemand()), (Floats{0, 0, 0}));
    amounts.produced()[2] = 5;
    amounts.nsDemand()[1] = 6;
    amounts.ssDemand()[0] = 7;

    SubstrateAmounts copy = amounts;
    copy.produced()[2] = 1;
    copy.nsDemand()[1] = 1;
    copy.ssDemand()[0] = 1;
    // The lists do not overlap, and the copy has a block of its own.
    EXPECT_EQ(listOf(std::as_const(amounts).produced()), (Doubles{0, 0, 5}));
    EXPECT_EQ(listOf(std::as_const(amounts).nsDemand()), (Floats{0, 6}));
    EXPECT_EQ(listOf(std::as_const(amounts).ssDemand()), (Floats{7, 0, 0}));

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
