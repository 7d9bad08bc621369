#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class Environment;

// The recorded states of one cell since the last swap, oldest first: the
// population sizes in community order and the two substrate concentration
// lists. Steps are stored end to end, the sizes in one list and both
// concentration lists in another, with the three end positions of every
// step; a held step costs its values and twelve bytes. Clearing keeps the
// storage, and the lists grow by a quarter at a time, so that what a swap
// period holds stays close to the bytes of its values.
class CellHistory {
public:
    void record(const Environment& cell);
    std::size_t heldSteps() const { return ends_.size(); }
    std::span<const double> populationSizes(std::size_t step) const {
        const uint32_t begin = step == 0 ? 0 : ends_[step - 1].sizes;
        return {sizes_.data() + begin, ends_[step].sizes - begin};
    }
    std::span<const float> nsConcentrations(std::size_t step) const {
        const uint32_t begin = step == 0 ? 0 : ends_[step - 1].ss;
        return {concentrations_.data() + begin, ends_[step].ns - begin};
    }
    std::span<const float> ssConcentrations(std::size_t step) const {
        return {concentrations_.data() + ends_[step].ns, ends_[step].ss - ends_[step].ns};
    }
    void clear();

    template <class Archive>
    void serialize(Archive& archive) {
        archive(sizes_, concentrations_, ends_);
    }

private:
    // Where the step's values end: its sizes in sizes_, its NS and then its
    // SS concentrations in concentrations_.
    struct StepEnds {
        uint32_t sizes;
        uint32_t ns;
        uint32_t ss;

        template <class Archive>
        void serialize(Archive& archive) {
            archive(sizes, ns, ss);
        }
    };
    std::vector<double> sizes_;
    std::vector<float> concentrations_;
    std::vector<StepEnds> ends_;
};
