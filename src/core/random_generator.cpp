#include "core/random_generator.h"

#include <ctime>

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

// splitmix64: spreads (seed, reseed number) over the whole seed range, so that
// neighbouring seeds and successive reseeds give unrelated sequences.
uint64_t mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

unsigned derivedSeed(uint64_t seed, uint64_t count) { return static_cast<unsigned>(mix(seed ^ mix(count))); }

} // namespace

void RandomGenerator::seed(uint64_t value) {
    state_ = 0;
    state_ = state_ * kMultiplier + kIncrement;
    state_ += value;
    state_ = state_ * kMultiplier + kIncrement;
}

int RandomGenerator::draw() {
    // PCG32 (XSH RR), keeping the upper 31 bits of its output.
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<uint32_t>(old >> 59u);
    uint32_t output = (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
    return static_cast<int>(output >> 1);
}

void RandomGenerator::reseedFromClock(unsigned offset) {
    unsigned base = scriptSeed_ ? derivedSeed(*scriptSeed_, ++reseedCount_) : static_cast<unsigned>(std::time(nullptr));
    seed(static_cast<unsigned>(base + offset));
}

void RandomGenerator::reseedForGrowth() {
    reseedFromClock(lastGrowthDraw_);
    lastGrowthDraw_ = static_cast<unsigned>(draw());
}

void RandomGenerator::useScriptSeed(uint64_t value) {
    scriptSeed_ = value;
    reseedCount_ = 0;
    seed(derivedSeed(value, 0));
}

std::optional<uint64_t> RandomGenerator::scriptSeed() { return scriptSeed_; }

RandomGenerator::State RandomGenerator::state() { return State{state_, scriptSeed_, reseedCount_, lastGrowthDraw_}; }

void RandomGenerator::restore(const State& state) {
    state_ = state.state;
    scriptSeed_ = state.scriptSeed;
    reseedCount_ = state.reseedCount;
    lastGrowthDraw_ = state.lastGrowthDraw;
}
