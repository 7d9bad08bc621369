#pragma once

#include <cstdint>
#include <optional>

// The one pseudo-random generator of the process. Every draw and every reseed
// of the model goes through here, in the order the model defines, so that a
// script with RANDOM_SEED repeats exactly.
//
// The model reseeds very often (every growth step of every population), so
// the generator is a small PCG whose reseed costs a few instructions; it
// draws non-negative 31-bit values like the C library's rand().
class RandomGenerator {
public:
    // Largest value draw() returns.
    static constexpr int maxValue() { return 0x7fffffff; }

    // Next value in [0, maxValue()].
    static int draw();

    // Reseeds with the calendar time in seconds plus `offset`; under a script
    // seed the clock is replaced by a value derived from that seed and the
    // number of reseeds so far.
    static void reseedFromClock(unsigned offset = 0);

    // The reseed of every growth step: the draw made after the previous one
    // is added to the clock, so that steps within one second do not repeat
    // the same sequence.
    static void reseedForGrowth();

    // RANDOM_SEED: from now on reseeds are deterministic. Also seeds at once.
    static void useScriptSeed(uint64_t seed);

    static std::optional<uint64_t> scriptSeed();

    // Everything a run needs to go on drawing exactly where it stopped: a
    // checkpoint holds it, a resumed run puts it back.
    struct State {
        uint64_t state = 0;
        std::optional<uint64_t> scriptSeed;
        uint64_t reseedCount = 0;
        unsigned lastGrowthDraw = 0;

        template <class Archive>
        void serialize(Archive& archive) {
            archive(state, scriptSeed, reseedCount, lastGrowthDraw);
        }
    };
    static State state();
    static void restore(const State& state);

private:
    static void seed(uint64_t value);

    static inline uint64_t state_ = 0x853c49e6748fea9bULL;
    static inline std::optional<uint64_t> scriptSeed_;
    static inline uint64_t reseedCount_ = 0;
    static inline unsigned lastGrowthDraw_ = 0;
};
