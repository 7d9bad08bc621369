/*
 * Checks a cell's set of nonspecific and specific substrates: naming and lookup by name, and
 * adding or taking molecules. Amounts are given in molecules but kept as concentrations, so the
 * tests first work out how many molecules make one unit in the given volume. Refused additions
 * leave the set unchanged and write a warning to stderr, which the tests capture.
 */
#include "space/substrates_set.h"

#include "support/capture_stderr.h"

#include <gtest/gtest.h>

namespace {

TEST(SubstratesSet, NamesInBothConstructions) {
    SubstratesSet block(2, {1, 2}, 1, {3}, 10, {"", "glucose"}, {"acetate"});
    EXPECT_EQ(block.nsNames(), (std::vector<std::string>{"N1", "glucose"}));
    EXPECT_EQ(block.ssNames(), (std::vector<std::string>{"acetate"}));
    EXPECT_EQ(block.nsIndexOf("glucose"), 1);
    // Names are looked up within their own kind, so a nonspecific name is not found among the
    // specific ones and gives -1.
    EXPECT_EQ(block.ssIndexOf("glucose"), -1);

    SubstratesSet plain(2, {1, 2}, 2, {3, 4}, 10);
    EXPECT_EQ(plain.nsNames(), (std::vector<std::string>{"N0", "N1"}));
    EXPECT_EQ(plain.ssNames(), (std::vector<std::string>{"S0", "S1"}));
    EXPECT_EQ(plain.ssIndexOf("S1"), 1);
}

TEST(SubstratesSet, AddingMoleculesAndItsRefusals) {
    SubstratesSet set(0, {}, 1, {0.5f}, 2);
    // Molecules that raise the concentration by 1 in a volume of 2, so adding them takes 0.5 to
    // 1.5. The factor goes through float to carry the same rounding as a float constant.
    const double perUnit = 2.0 * 6.02e23 * double(0.001f);
    {
        CaptureStderr err;
        // Adding zero changes nothing and stays silent, unlike a negative number.
        set.addSSMolecules(0, 0);
        EXPECT_EQ(err.text(), "");
        EXPECT_FLOAT_EQ(set.ssConcentration[0], 0.5f);
    }
    set.addSSMolecules(0, perUnit);
    EXPECT_FLOAT_EQ(set.ssConcentration[0], 1.5f);
    CaptureStderr err;
    set.addSSMolecules(0, -1);
    // The set has one specific substrate, so 1 is the first index past the end.
    set.addSSMolecules(1, 5);
    set.addSSMolecules(-1, 5);
    EXPECT_EQ(err.text(), "Warning! Can not add nonpositive number of molecules (nothing done)\n"
                          "Warning! Wrong substrate number: 1 (nothing done)\n"
                          "Warning! Wrong substrate number: -1 (nothing done)\n");
    EXPECT_FLOAT_EQ(set.ssConcentration[0], 1.5f);
}

TEST(SubstratesSet, TakingMoreThanPresentEmptiesTheSubstrate) {
    SubstratesSet set(1, {2}, 1, {2}, 1);
    const double perUnit = 1.0 * 6.02e23 * double(0.001f);
    set.takeNSMolecules(0, perUnit / 2);
    EXPECT_FLOAT_EQ(set.nsConcentration[0], 1.5f);
    // Slightly more than the 2 units present; the result must be exactly zero, not a small
    // negative rest.
    set.takeSSMolecules(0, 2 * perUnit * 1.001);
    EXPECT_EQ(set.ssConcentration[0], 0.0f);
}

} // namespace
