#pragma once

#include <cstdint>

// The model's pseudo-random numbers. Every draw goes through here.
//
// A run has one seed (the command line's, RANDOM_SEED's or one drawn from the
// clock at the start), and every draw comes from a stream derived from that
// seed, the iteration, the cell and what the draw is for. A cell's draws thus
// never depend on how many cells were stepped before it, nor by which thread,
// so a run gives the same results whatever the number of threads.
//
// The model reseeds very often (every growth step of every population), so a
// stream is a small PCG whose reseed costs a few instructions; it draws
// non-negative 31-bit values like the C library's rand().

// What a stream's draws are for. Draws of one purpose in one cell at one
// iteration form one stream; different purposes give unrelated streams.
enum class DrawPurpose : uint64_t {
    CellStep = 1,      // growth and infection within a cell's step
    GeneticEvents = 2, // S_ITERATE's decisions and its mutation, transfer and loss events
    Commands = 3,      // commands run between iterations (random fields of MUTATION, ...)
};

class RandomStream {
public:
    // Largest value draw() returns.
    static constexpr int maxValue() { return 0x7fffffff; }

    // A stream keyed by seed alone, for draws made outside any model.
    explicit RandomStream(uint64_t seed = 0);
    RandomStream(uint64_t runSeed, uint64_t step, uint64_t cell, DrawPurpose purpose);

    // Next value in [0, maxValue()].
    int draw();

    // Moves on to the next sequence of this stream, shifted by `offset`.
    void reseed(unsigned offset = 0);
    // A reseed shifted by the draw made right after the previous chained
    // reseed, as every growth step does.
    void reseedChained();

    // A checkpoint holds a stream that is part way through its draws.
    template <class Archive>
    void serialize(Archive& archive) {
        archive(key_, state_, reseeds_, chained_);
    }

private:
    void start(uint64_t value);

    uint64_t key_ = 0;
    uint64_t state_ = 0;
    uint64_t reseeds_ = 0;
    unsigned chained_ = 0;
};

// The stream the calling thread draws from. The model's owner binds the
// stream of each cell (or of the commands) around the work that draws, so
// that deep model code reaches it without a pointer through every call; a
// thread with nothing bound draws from its own stream keyed by seed 0.
class RandomGenerator {
public:
    static constexpr int maxValue() { return RandomStream::maxValue(); }

    static int draw() { return current().draw(); }
    static void reseedFromClock(unsigned offset = 0) { current().reseed(offset); }
    static void reseedChained() { current().reseedChained(); }

    // Replaces the calling thread's unbound stream by one keyed by `seed`
    // (for code and tests that draw outside a run).
    static void useScriptSeed(uint64_t seed);

    // Draws of the calling thread come from `stream` while this lives.
    class Binding {
    public:
        explicit Binding(RandomStream& stream);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        RandomStream* previous_;
    };

private:
    static RandomStream& current();
};
