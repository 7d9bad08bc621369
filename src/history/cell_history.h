#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

class Environment;

// The recorded states of one cell since the last swap, oldest first: the
// population sizes in community order and the two substrate concentration
// lists.
//
// Every cell of a large lattice holds one, for a whole swap period, so it is
// kept in a single block: a small header, then the steps end to end, each
// its sizes and then its concentrations, padded to the alignment of the
// sizes. Consecutive steps with the same numbers of values form a run, so
// that a step is found by arithmetic; the first run's counts live in the
// header, and the rare later runs (a population that arrived or appeared)
// at the block's far end. An empty history is one null pointer; one step of
// three populations and three substrates takes 40 bytes of the block after
// its header. Clearing keeps the block, which grows by a quarter at a time,
// or at once to what the steps still expected before the next clearing take.
class CellHistory {
public:
    CellHistory() = default;
    CellHistory(CellHistory&& other) noexcept;
    CellHistory& operator=(CellHistory&& other) noexcept;
    ~CellHistory();

    // `stepsAhead` is how many steps, this one included, are still to come
    // before the history is cleared (0 when not known): when the block must
    // grow, it grows to hold them all at the counts of this step.
    void record(const Environment& cell, std::size_t stepsAhead = 0);
    // The same for values given as lists.
    void record(std::span<const double> sizes, std::span<const float> ns, std::span<const float> ss,
                std::size_t stepsAhead = 0);
    std::size_t heldSteps() const { return block_ ? header().steps : 0; }
    std::span<const double> populationSizes(std::size_t step) const { return sizesAt(find(step)); }
    std::span<const float> nsConcentrations(std::size_t step) const { return nsAt(find(step)); }
    std::span<const float> ssConcentrations(std::size_t step) const { return ssAt(find(step)); }
    void clear();
    // Asks the processor for what the next record will touch: the block's
    // header; once that is at hand, where the next step goes and, when the
    // cell has several runs, the last of them.
    void prefetchHeader() const { __builtin_prefetch(block_); }
    void prefetchNextRecord() const {
        if (!block_) return;
        const Header& h = header();
        if (h.runs == 0) return;
        __builtin_prefetch(records() + used(), 1);
        if (h.runs > 1) __builtin_prefetch(records() + h.room - std::size_t(h.runs - 1) * sizeof(Run));
    }

    // A checkpoint holds three lists: all sizes, all concentrations (NS then
    // SS of each step), and where each step ends in them.
    template <class Archive>
    void save(Archive& archive) const {
        std::vector<double> sizes;
        std::vector<float> concentrations;
        std::vector<StepEnds> ends;
        toLists(sizes, concentrations, ends);
        archive(sizes, concentrations, ends);
    }
    template <class Archive>
    void load(Archive& archive) {
        std::vector<double> sizes;
        std::vector<float> concentrations;
        std::vector<StepEnds> ends;
        archive(sizes, concentrations, ends);
        fromLists(sizes, concentrations, ends);
    }

private:
    struct StepEnds {
        uint32_t sizes;
        uint32_t ns;
        uint32_t ss;

        template <class Archive>
        void serialize(Archive& archive) {
            archive(sizes, ns, ss);
        }
    };
    // How many values one step holds.
    struct Counts {
        uint32_t sizes = 0;
        uint32_t ns = 0;
        uint32_t ss = 0;

        bool operator==(const Counts&) const = default;
        // What the step takes in the block.
        std::size_t bytes() const {
            const std::size_t values = sizes * sizeof(double) + (std::size_t(ns) + ss) * sizeof(float);
            return (values + kAlign - 1) / kAlign * kAlign;
        }
    };
    // The steps from `first` on (up to the next run) have `counts` values;
    // the first of them starts `offset` bytes into the steps.
    struct Run {
        uint32_t first;
        uint32_t offset;
        Counts counts;
    };
    struct Header {
        uint32_t steps;
        // Bytes after the header: the steps, free room, the later runs.
        uint32_t room;
        uint32_t runs;
        // The counts of the first run (from step 0, offset 0).
        Counts counts;
    };
    struct Place {
        const std::byte* values;
        Counts counts;
    };

public:
    // Reads the held steps of one history one after another: each step is
    // looked for from the run of values the step read before lies in, where
    // it lies too when the steps are read in order (any order reads the
    // same values). For one thread at a time, like the history it reads.
    class Cursor {
    public:
        explicit Cursor(const CellHistory& history) : history_(history) {}
        std::size_t heldSteps() const { return history_.heldSteps(); }
        std::span<const double> populationSizes(std::size_t step) { return sizesAt(find(step)); }
        std::span<const float> nsConcentrations(std::size_t step) { return nsAt(find(step)); }
        std::span<const float> ssConcentrations(std::size_t step) { return ssAt(find(step)); }

    private:
        Place find(std::size_t step);
        const CellHistory& history_;
        uint32_t run_ = 0;
    };

private:
    static constexpr std::size_t kAlign = alignof(double);
    static_assert(sizeof(Header) % kAlign == 0, "the steps follow the header aligned");

    const Header& header() const { return *reinterpret_cast<const Header*>(block_); }
    Header& header() { return *reinterpret_cast<Header*>(block_); }
    const std::byte* records() const { return block_ + sizeof(Header); }
    std::byte* records() { return block_ + sizeof(Header); }
    // Run `index` (below header().runs); later runs lie backwards from the
    // block's end.
    Run run(uint32_t index) const {
        if (index == 0) return {0, 0, header().counts};
        Run later;
        std::memcpy(&later, records() + header().room - std::size_t(index) * sizeof(Run), sizeof(Run));
        return later;
    }
    Place find(std::size_t step) const {
        const Header& h = header();
        if (h.runs == 1) return {records() + step * h.counts.bytes(), h.counts};
        return findInRuns(step);
    }
    Place findInRuns(std::size_t step) const;
    // The run step `step` lies in, and where in it.
    uint32_t runOf(std::size_t step) const;
    Place placeIn(uint32_t index, std::size_t step) const;
    static const float* concentrationsAt(const Place& place) {
        return reinterpret_cast<const float*>(place.values + std::size_t(place.counts.sizes) * sizeof(double));
    }
    // The lists of one step, found.
    static std::span<const double> sizesAt(const Place& place) {
        return {reinterpret_cast<const double*>(place.values), place.counts.sizes};
    }
    static std::span<const float> nsAt(const Place& place) { return {concentrationsAt(place), place.counts.ns}; }
    static std::span<const float> ssAt(const Place& place) {
        return {concentrationsAt(place) + place.counts.ns, place.counts.ss};
    }
    // Bytes the held steps take.
    std::size_t used() const;
    // Room for one more step of `counts` values, counted as held; returns
    // where its values go.
    std::byte* append(const Counts& counts, std::size_t stepsAhead = 0);
    // Makes the room at least `needed`; `exact` when it is what the steps
    // still to come take, else it grows by a quarter at least.
    void grow(std::size_t needed, bool exact = false);

    void toLists(std::vector<double>& sizes, std::vector<float>& concentrations, std::vector<StepEnds>& ends) const;
    void fromLists(const std::vector<double>& sizes, const std::vector<float>& concentrations,
                   const std::vector<StepEnds>& ends);

    std::byte* block_ = nullptr;
};
