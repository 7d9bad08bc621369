#include "history/cell_history.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/environment.h"

namespace {

uint32_t countOf(std::size_t count) {
    if (count > std::numeric_limits<uint32_t>::max()) throw std::length_error("a cell's step holds too many values");
    return static_cast<uint32_t>(count);
}

} // namespace

CellHistory::CellHistory(CellHistory&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

CellHistory& CellHistory::operator=(CellHistory&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
}

CellHistory::~CellHistory() { ::operator delete(block_); }

uint32_t CellHistory::runOf(std::size_t step) const {
    // The last run that starts at or before the step.
    uint32_t low = 0, high = header().runs;
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (run(middle).first <= step) low = middle;
        else high = middle;
    }
    return low;
}

CellHistory::Place CellHistory::placeIn(uint32_t index, std::size_t step) const {
    const Run found = run(index);
    return {records() + found.offset + (step - found.first) * found.counts.bytes(), found.counts};
}

CellHistory::Place CellHistory::findInRuns(std::size_t step) const { return placeIn(runOf(step), step); }

CellHistory::Place CellHistory::Cursor::find(std::size_t step) {
    const CellHistory& history = history_;
    const Header& h = history.header();
    if (h.runs == 1) return {history.records() + step * h.counts.bytes(), h.counts};
    // This run or the next, as long as the steps go on in order.
    const auto holds = [&](uint32_t k) {
        return history.run(k).first <= step && (k + 1 == h.runs || history.run(k + 1).first > step);
    };
    if (run_ >= h.runs || !holds(run_)) {
        if (run_ + 1 < h.runs && holds(run_ + 1)) {
            ++run_;
        } else {
            run_ = history.runOf(step);
        }
    }
    return history.placeIn(run_, step);
}

std::size_t CellHistory::used() const {
    const Header& h = header();
    if (h.runs == 0) return 0;
    const Run last = run(h.runs - 1);
    return last.offset + (h.steps - last.first) * last.counts.bytes();
}

void CellHistory::grow(std::size_t needed, bool exact) {
    const uint32_t oldRoom = block_ ? header().room : 0;
    std::size_t room = exact ? needed : std::max(needed, std::size_t(oldRoom) + oldRoom / 4);
    room = (room + kAlign - 1) / kAlign * kAlign;
    if (room > std::numeric_limits<uint32_t>::max()) throw std::length_error("a cell's history is too long");
    auto* grown = static_cast<std::byte*>(::operator new(sizeof(Header) + room));
    Header fresh{0, static_cast<uint32_t>(room), 0, {}};
    if (block_) {
        fresh = header();
        fresh.room = static_cast<uint32_t>(room);
        const std::size_t tail = fresh.runs > 1 ? std::size_t(fresh.runs - 1) * sizeof(Run) : 0;
        std::memcpy(grown + sizeof(Header), records(), used());
        std::memcpy(grown + sizeof(Header) + room - tail, records() + oldRoom - tail, tail);
        ::operator delete(block_);
    }
    std::memcpy(grown, &fresh, sizeof(Header));
    block_ = grown;
}

std::byte* CellHistory::append(const Counts& counts, std::size_t stepsAhead) {
    const uint32_t runs = block_ ? header().runs : 0;
    const bool newRun = runs == 0 || !(run(runs - 1).counts == counts);
    const std::size_t offset = block_ ? used() : 0;
    const uint32_t laterRuns = runs + (newRun ? 1 : 0) - 1;
    const std::size_t needed = offset + counts.bytes() + std::size_t(laterRuns) * sizeof(Run);
    if (!block_ || needed > header().room) {
        if (stepsAhead > 1)
            grow(needed + (stepsAhead - 1) * counts.bytes(), true);
        else
            grow(needed);
    }
    Header& h = header();
    if (newRun) {
        if (runs == 0) {
            h.counts = counts;
        } else {
            const Run later{h.steps, static_cast<uint32_t>(offset), counts};
            std::memcpy(records() + h.room - std::size_t(runs) * sizeof(Run), &later, sizeof(Run));
        }
        ++h.runs;
    }
    ++h.steps;
    return records() + offset;
}

void CellHistory::record(const Environment& cell, std::size_t stepsAhead) {
    const std::vector<PolymorphPopulation*>& populations = cell.getCommunity().getPopulations();
    const std::vector<float>& ns = cell.getSubstrates().nsConcentration;
    const std::vector<float>& ss = cell.getSubstrates().ssConcentration;
    std::byte* values =
        append(Counts{countOf(populations.size()), countOf(ns.size()), countOf(ss.size())}, stepsAhead);
    auto* sizes = reinterpret_cast<double*>(values);
    for (const PolymorphPopulation* population : populations) *sizes++ = population->getSize();
    auto* concentrations = reinterpret_cast<float*>(sizes);
    concentrations = std::copy(ns.begin(), ns.end(), concentrations);
    std::copy(ss.begin(), ss.end(), concentrations);
}

void CellHistory::record(std::span<const double> sizes, std::span<const float> ns, std::span<const float> ss,
                         std::size_t stepsAhead) {
    std::byte* values = append(Counts{countOf(sizes.size()), countOf(ns.size()), countOf(ss.size())}, stepsAhead);
    auto* concentrations = reinterpret_cast<float*>(std::copy(sizes.begin(), sizes.end(), reinterpret_cast<double*>(values)));
    concentrations = std::copy(ns.begin(), ns.end(), concentrations);
    std::copy(ss.begin(), ss.end(), concentrations);
}

void CellHistory::clear() {
    if (!block_) return;
    header().steps = 0;
    header().runs = 0;
}

void CellHistory::toLists(std::vector<double>& sizes, std::vector<float>& concentrations,
                          std::vector<StepEnds>& ends) const {
    for (std::size_t step = 0; step < heldSteps(); ++step) {
        const std::span<const double> stepSizes = populationSizes(step);
        const std::span<const float> ns = nsConcentrations(step);
        const std::span<const float> ss = ssConcentrations(step);
        sizes.insert(sizes.end(), stepSizes.begin(), stepSizes.end());
        concentrations.insert(concentrations.end(), ns.begin(), ns.end());
        const auto nsEnd = static_cast<uint32_t>(concentrations.size());
        concentrations.insert(concentrations.end(), ss.begin(), ss.end());
        ends.push_back(StepEnds{static_cast<uint32_t>(sizes.size()), nsEnd, static_cast<uint32_t>(concentrations.size())});
    }
}

void CellHistory::fromLists(const std::vector<double>& sizes, const std::vector<float>& concentrations,
                            const std::vector<StepEnds>& ends) {
    clear();
    uint32_t sizesBegin = 0, concentrationsBegin = 0;
    for (const StepEnds& end : ends) {
        if (end.sizes < sizesBegin || end.sizes > sizes.size() || end.ns < concentrationsBegin || end.ss < end.ns ||
            end.ss > concentrations.size())
            throw std::runtime_error("a cell's recorded steps do not match their values");
        const std::span<const double> all(sizes);
        const std::span<const float> values(concentrations);
        record(all.subspan(sizesBegin, end.sizes - sizesBegin),
               values.subspan(concentrationsBegin, end.ns - concentrationsBegin), values.subspan(end.ns, end.ss - end.ns));
        sizesBegin = end.sizes;
        concentrationsBegin = end.ss;
    }
}
