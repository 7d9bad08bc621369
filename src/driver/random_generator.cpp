#include "driver/random_generator.h"

#include <cstdlib>
#include <ctime>

namespace {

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

int RandomGenerator::maxValue() { return RAND_MAX; }

int RandomGenerator::draw() { return std::rand(); }

void RandomGenerator::reseedFromClock(unsigned offset) {
    unsigned base = scriptSeed_ ? derivedSeed(*scriptSeed_, ++reseedCount_) : static_cast<unsigned>(std::time(nullptr));
    std::srand(base + offset);
}

void RandomGenerator::useScriptSeed(uint64_t seed) {
    scriptSeed_ = seed;
    reseedCount_ = 0;
    std::srand(derivedSeed(seed, 0));
}

std::optional<uint64_t> RandomGenerator::scriptSeed() { return scriptSeed_; }
