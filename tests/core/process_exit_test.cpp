#include "core/process_exit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Counted {
    explicit Counted(int& destroyed) : destroyed_(destroyed) {}
    ~Counted() { ++destroyed_; }
    int& destroyed_;
};

} // namespace

// Kept objects are never destroyed; once the places are taken, an object is
// destroyed as its owner would have, so nothing is lost without bound.
TEST(KeepUntilExit, KeepsAFewObjectsAndDestroysTheRest) {
    int destroyed = 0;
    int offered = 0;
    while (destroyed == 0 && offered < 100) {
        keepUntilExit(std::make_unique<Counted>(destroyed));
        ++offered;
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_GE(offered, 2);
    EXPECT_LE(offered, 9);
    for (int more = 0; more < 3; ++more) keepUntilExit(std::make_unique<Counted>(destroyed));
    EXPECT_EQ(destroyed, 4);
    keepUntilExit(std::unique_ptr<Counted>());
    EXPECT_EQ(destroyed, 4);
}
