#include "history/cell_history.h"

#include "core/checkpoint_types.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Where a step ends in the checkpoint's lists of a cell.
struct Ends {
    uint32_t sizes, ns, ss;
    template <class Archive>
    void serialize(Archive& archive) {
        archive(sizes, ns, ss);
    }
};

struct Step {
    std::vector<double> sizes;
    std::vector<float> ns;
    std::vector<float> ss;
};

// A series of `count` steps whose values all differ; the number of
// populations at step t is populationsAt(t).
template <class Populations>
std::vector<Step> series(std::size_t count, std::size_t nsCount, std::size_t ssCount, Populations populationsAt) {
    std::vector<Step> steps;
    for (std::size_t t = 0; t < count; ++t) {
        Step step;
        for (std::size_t p = 0; p < populationsAt(t); ++p) step.sizes.push_back(1e8 * double(t + 1) + double(p));
        for (std::size_t s = 0; s < nsCount; ++s) step.ns.push_back(float(t) + 0.25f * float(s + 1));
        for (std::size_t s = 0; s < ssCount; ++s) step.ss.push_back(-float(t) - 0.5f * float(s + 1));
        steps.push_back(step);
    }
    return steps;
}

void recordAll(CellHistory& history, const std::vector<Step>& steps) {
    for (const Step& step : steps) history.record(step.sizes, step.ns, step.ss);
}

template <class Reader>
void expectStep(Reader& reader, const std::vector<Step>& steps, std::size_t t, const std::string& label) {
    const auto sizes = reader.populationSizes(t);
    const auto ns = reader.nsConcentrations(t);
    const auto ss = reader.ssConcentrations(t);
    EXPECT_EQ(std::vector<double>(sizes.begin(), sizes.end()), steps[t].sizes) << label << " step " << t;
    EXPECT_EQ(std::vector<float>(ns.begin(), ns.end()), steps[t].ns) << label << " step " << t;
    EXPECT_EQ(std::vector<float>(ss.begin(), ss.end()), steps[t].ss) << label << " step " << t;
}

// Read directly, and through cursors that go through the steps in order,
// backwards, and by leaps forwards and back.
void expectHolds(const CellHistory& history, const std::vector<Step>& steps, const std::string& label) {
    ASSERT_EQ(history.heldSteps(), steps.size()) << label;
    CellHistory::Cursor forwards(history);
    CellHistory::Cursor backwards(history);
    CellHistory::Cursor leaps(history);
    for (std::size_t t = 0; t < steps.size(); ++t) {
        expectStep(history, steps, t, label);
        expectStep(forwards, steps, t, label + ", cursor in order");
        expectStep(backwards, steps, steps.size() - 1 - t, label + ", cursor backwards");
        expectStep(leaps, steps, t % 2 == 0 ? t / 2 : steps.size() - 1 - t / 2, label + ", cursor by leaps");
    }
}

struct Case {
    const char* label;
    std::vector<Step> steps;
};

// Steps of one shape, shapes that change now and then or at every step,
// steps without populations or substrates, and enough of them to move the
// block several times.
std::vector<Case> cases() {
    return {
        {"one step", series(1, 2, 1, [](std::size_t) { return std::size_t(3); })},
        {"uniform", series(40, 2, 1, [](std::size_t) { return std::size_t(3); })},
        {"a population arrives", series(30, 2, 1, [](std::size_t t) { return std::size_t(t < 12 ? 3 : 4); })},
        {"shape at every step", series(50, 3, 2, [](std::size_t t) { return t % 5; })},
        {"back and forth", series(20, 1, 0, [](std::size_t t) { return std::size_t(t / 3 % 2 == 0 ? 1 : 2); })},
        {"no substrates", series(9, 0, 0, [](std::size_t t) { return t + 1; })},
        {"no populations", series(9, 2, 1, [](std::size_t) { return std::size_t(0); })},
    };
}

TEST(CellHistory, HoldsEveryStepAsRecorded) {
    // Told how many steps are still to come, a history makes room for them at
    // once; told too few, too many, or nothing, it holds the same steps.
    struct Expected {
        const char* label;
        std::size_t (*ahead)(std::size_t left);
    };
    const Expected told[] = {
        {"not told", [](std::size_t) { return std::size_t(0); }},
        {"told exactly", [](std::size_t left) { return left; }},
        {"told too few", [](std::size_t left) { return (left + 1) / 2; }},
        {"told too many", [](std::size_t left) { return left + 7; }},
    };
    for (const Case& c : cases()) {
        for (const Expected& e : told) {
            CellHistory history;
            for (std::size_t t = 0; t < c.steps.size(); ++t)
                history.record(c.steps[t].sizes, c.steps[t].ns, c.steps[t].ss, e.ahead(c.steps.size() - t));
            expectHolds(history, c.steps, std::string(c.label) + ", " + e.label);
        }
    }
}

TEST(CellHistory, AClearedHistoryRecordsAfreshInItsBlock) {
    // After a swap the block is reused by steps of another shape.
    const std::vector<Step> before = series(12, 2, 1, [](std::size_t t) { return std::size_t(t < 6 ? 3 : 5); });
    const std::vector<Step> after = series(15, 2, 1, [](std::size_t t) { return std::size_t(t < 2 ? 1 : 2); });
    CellHistory history;
    recordAll(history, before);
    history.clear();
    EXPECT_EQ(history.heldSteps(), 0u);
    recordAll(history, after);
    expectHolds(history, after, "after clear");

    CellHistory moved(std::move(history));
    expectHolds(moved, after, "moved");
    EXPECT_EQ(history.heldSteps(), 0u);
}

// The three lists a checkpoint holds for a cell.
std::string listsOf(const std::vector<Step>& steps) {
    std::vector<double> sizes;
    std::vector<float> concentrations;
    std::vector<Ends> ends;
    for (const Step& step : steps) {
        sizes.insert(sizes.end(), step.sizes.begin(), step.sizes.end());
        concentrations.insert(concentrations.end(), step.ns.begin(), step.ns.end());
        const auto nsEnd = static_cast<uint32_t>(concentrations.size());
        concentrations.insert(concentrations.end(), step.ss.begin(), step.ss.end());
        ends.push_back({static_cast<uint32_t>(sizes.size()), nsEnd, static_cast<uint32_t>(concentrations.size())});
    }
    std::ostringstream out;
    {
        cereal::BinaryOutputArchive archive(out);
        archive(sizes, concentrations, ends);
    }
    return out.str();
}

TEST(CellHistory, CheckpointHoldsTheThreeListsAndReadsThemBack) {
    for (const Case& c : cases()) {
        CellHistory history;
        recordAll(history, c.steps);
        std::ostringstream out;
        {
            cereal::BinaryOutputArchive archive(out);
            archive(history);
        }
        ASSERT_EQ(out.str(), listsOf(c.steps)) << c.label;

        CellHistory loaded;
        loaded.record(std::vector<double>{7}, std::vector<float>{}, std::vector<float>{});
        std::istringstream in(out.str());
        {
            cereal::BinaryInputArchive archive(in);
            archive(loaded);
        }
        expectHolds(loaded, c.steps, c.label);
    }
}

TEST(CellHistory, CheckpointWithEndsBeyondItsValuesIsRefused) {
    std::string lists = listsOf(series(2, 1, 1, [](std::size_t) { return std::size_t(2); }));
    // The last end of the sizes (the first field of the last entry) points
    // past the four sizes.
    const std::size_t lastEnds = lists.size() - 3 * sizeof(uint32_t);
    const uint32_t tooFar = 5;
    lists.replace(lastEnds, sizeof tooFar, reinterpret_cast<const char*>(&tooFar), sizeof tooFar);
    std::istringstream in(lists);
    cereal::BinaryInputArchive archive(in);
    CellHistory loaded;
    EXPECT_THROW(archive(loaded), std::runtime_error);
}

} // namespace
