/*
 * Checks that a random stream is determined by its seed, step, cell and purpose, and that the
 * global generator can be switched to such a stream for a limited scope. Streams are compared
 * through their first eight draws.
 */
#include "core/random_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the stream by value, so sampling does not advance the caller's stream and the same one can
// be sampled again.
std::vector<int> firstDraws(RandomStream stream, int reseeds = 0) {
    for (int i = 0; i < reseeds; ++i) stream.reseed();
    std::vector<int> values;
    for (int i = 0; i < 8; ++i) values.push_back(stream.draw());
    return values;
}

TEST(RandomStream, EachSeedStepCellAndPurposeHasItsOwnRepeatableStream) {
    const RandomStream base(42, 7, 3, DrawPurpose::CellStep);
    EXPECT_EQ(firstDraws(base), firstDraws(RandomStream(42, 7, 3, DrawPurpose::CellStep)));
    EXPECT_EQ(firstDraws(base, 2), firstDraws(RandomStream(42, 7, 3, DrawPurpose::CellStep), 2));
    const RandomStream others[] = {
        RandomStream(43, 7, 3, DrawPurpose::CellStep),      RandomStream(42, 8, 3, DrawPurpose::CellStep),
        RandomStream(42, 7, 4, DrawPurpose::CellStep),      RandomStream(42, 7, 3, DrawPurpose::GeneticEvents),
        RandomStream(42, 3, 7, DrawPurpose::CellStep), // step and cell swapped
    };
    for (const RandomStream& other : others) EXPECT_NE(firstDraws(base), firstDraws(other));
    // Successive reseeds of one stream give other sequences.
    EXPECT_NE(firstDraws(base, 1), firstDraws(base, 2));
    EXPECT_NE(firstDraws(base), firstDraws(base, 1));
}

TEST(RandomStream, DrawsStayInRange) {
    RandomStream stream(7, 1, 0, DrawPurpose::Commands);
    for (int i = 0; i < 1000; ++i) {
        const int value = stream.draw();
        // ASSERT ends the test at the first bad draw instead of reporting up to a thousand.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, RandomStream::maxValue());
    }
}

TEST(RandomGenerator, DrawsComeFromTheBoundStreamWhileItIsBound) {
    // A stream made from the seed alone is the reference for what the generator must draw after
    // useScriptSeed(5).
    const std::vector<int> unbound = firstDraws(RandomStream(5));
    RandomStream cell(5, 1, 2, DrawPurpose::CellStep);
    // Sampled from a copy, so cell itself still stands before its first draw when it is bound.
    const std::vector<int> bound = firstDraws(cell);
    RandomGenerator::useScriptSeed(5);
    EXPECT_EQ(RandomGenerator::draw(), unbound[0]);
    {
        RandomGenerator::Binding binding(cell);
        EXPECT_EQ(RandomGenerator::draw(), bound[0]);
        EXPECT_EQ(RandomGenerator::draw(), bound[1]);
    }
    // The unbound stream goes on where it was, the bound one kept its place.
    EXPECT_EQ(RandomGenerator::draw(), unbound[1]);
    // The two draws made through the generator advanced cell itself, so its next value is the
    // third: a binding works on the stream, not on a copy.
    EXPECT_EQ(cell.draw(), bound[2]);
}

} // namespace
