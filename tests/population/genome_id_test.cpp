/*
 * Checks that eight integers act together as one identifier: equality, strict ordering, use as a
 * map key and the printed text. makeID fills the fields by position, so the argument order in each
 * case is also the order in which fields are compared. The cases are independent and share no
 * state.
 */
#include "population/genome_id.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

GenomeID makeID(int32_t ts, int32_t ss, int32_t n, int32_t s, int32_t p, int32_t i, int32_t v, int32_t ch) {
    return GenomeID{ts, ss, n, s, p, i, v, ch};
}

TEST(GenomeID, EveryIntegerCounts) {
    const GenomeID base = makeID(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(base, makeID(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_FALSE(base < makeID(1, 2, 3, 4, 5, 6, 7, 8));

    int32_t GenomeID::*const fields[] = {&GenomeID::trophicStrategyId, &GenomeID::synthesisStrategyId,
                                         &GenomeID::nMask,  &GenomeID::sMask, &GenomeID::pMask,
                                         &GenomeID::iMask,  &GenomeID::vMask, &GenomeID::chMask};
    // Raising one field by one must break equality and also place the result after the base, so a
    // field left out of either operator fails here.
    for (auto field : fields) {
        GenomeID changed = base;
        changed.*field += 1;
        EXPECT_NE(changed, base);
        EXPECT_LT(base, changed);
    }
}

TEST(GenomeID, OrderIsLexicographicInFieldOrder) {
    struct Case {
        GenomeID lower, higher;
    };
    // Later fields favour the lower side, so only the first difference may decide. The last pair
    // needs signed comparison: -3 sorts before 2.
    const Case cases[] = {
        {makeID(-1, 9, 9, 9, 9, 9, 9, 9), makeID(0, 0, 0, 0, 0, 0, 0, 0)},
        {makeID(0, 0, 9, 9, 9, 9, 9, 9), makeID(0, 1, 0, 0, 0, 0, 0, 0)},
        {makeID(0, 0, 1, 9, 0, 0, 0, 0), makeID(0, 0, 2, 0, 0, 0, 0, 0)},
        {makeID(0, 0, 0, 0, 0, 0, 5, 9), makeID(0, 0, 0, 0, 0, 0, 6, 0)},
        {makeID(0, 0, 0, 0, 0, 0, 0, -3), makeID(0, 0, 0, 0, 0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_LT(c.lower, c.higher) << c.lower << " vs " << c.higher;
        EXPECT_FALSE(c.higher < c.lower) << c.lower << " vs " << c.higher;
    }

    // As map keys, equal identifiers are one key.
    std::map<GenomeID, int> index;
    // The second write replaces the first, leaving two keys; the one with the smaller first field
    // comes first.
    index[makeID(1, 0, 2, 0, 0, 0, 0, 0)] = 0;
    index[makeID(1, 0, 2, 0, 0, 0, 0, 0)] = 1;
    index[makeID(0, 0, 2, 0, 0, 0, 0, 0)] = 2;
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.begin()->second, 2);
    EXPECT_EQ(index.rbegin()->second, 1);
}

TEST(GenomeID, PrintedFormClosesEveryFieldOnce) {
    EXPECT_EQ(makeID(3, -1, 5, 2, 8, 0, 0, 1).toString(),
              "[ts 3]\t[ss -1]\t[n 5]\t[c 2]\t[d 8]\t[i 0]\t[v 0]\t[ch 1]");
}

} // namespace
