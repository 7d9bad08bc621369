#include "core/random_generator.h"

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

// splitmix64: spreads its input over the whole range, so that neighbouring
// seeds, cells, iterations and reseeds give unrelated sequences.
uint64_t mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

thread_local RandomStream unboundStream;
thread_local RandomStream* boundStream = nullptr;

} // namespace

RandomStream::RandomStream(uint64_t seed) : key_(mix(seed)) { start(mix(key_)); }

RandomStream::RandomStream(uint64_t runSeed, uint64_t step, uint64_t cell, DrawPurpose purpose)
    // Each field is mixed into the key in turn, so that no two different
    // (seed, step, cell, purpose) share a key by a simple coincidence of sums.
    : key_(mix(mix(mix(mix(runSeed) ^ step) ^ cell) ^ static_cast<uint64_t>(purpose))) {
    start(mix(key_));
}

void RandomStream::start(uint64_t value) {
    state_ = kIncrement;
    state_ += value;
    state_ = state_ * kMultiplier + kIncrement;
}

int RandomStream::draw() {
    // PCG32 (XSH RR), keeping the upper 31 bits of its output.
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<uint32_t>(old >> 59u);
    uint32_t output = (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
    return static_cast<int>(output >> 1);
}

void RandomStream::reseed(unsigned offset) { start(mix(key_ ^ mix(++reseeds_)) + offset); }

void RandomStream::reseedChained() {
    reseed(chained_);
    chained_ = static_cast<unsigned>(draw());
}

void RandomGenerator::useScriptSeed(uint64_t seed) { unboundStream = RandomStream(seed); }

RandomStream& RandomGenerator::current() { return boundStream != nullptr ? *boundStream : unboundStream; }

RandomGenerator::Binding::Binding(RandomStream& stream) : previous_(boundStream) { boundStream = &stream; }

RandomGenerator::Binding::~Binding() { boundStream = previous_; }
