/*
 * Applies one mutation event to a genotype list. An event is copied into a set of choices, the
 * open ones are drawn, and organisms move from the chosen genotype to a mutant. Both public forms
 * share this path and differ in the order of the last two draws and in whether the choices are
 * written back to the event. New values come from a candidate list and matching weights, joined by
 * index. Since the draws share one generator, adding, dropping or reordering a draw changes the
 * results of a run that follow it.
 */
#include "population/monomorph_mutation_events.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>

#include "core/random_generator.h"
#include "core/cell_messages.h"
#include "population/random_digits.h"

namespace {

// The choices of one application; -1 where still to be drawn.
struct Choices {
    int64_t genotype;
    int32_t group;
    int32_t position;
    float value;
    double share;
};

// Which of the last two draws comes first; it decides which random numbers the share and the new
// value receive.
enum class Order { ShareFirst, ValueFirst };

// The count must not be zero, since it is the divisor; callers rule out empty lists first.
std::size_t drawIndex(std::size_t count) { return static_cast<std::size_t>(RandomGenerator::draw()) % count; }

double drawShare() {
    // Drawn in separate statements because the order of calls within one expression is not fixed
    // by the language. Digits 4, 0 and 7 give 0.407, and the added 0.001 makes 0.408, so three
    // zeros still yield a share above zero.
    const int a = drawDigit();
    const int b = drawDigit();
    const int c = drawDigit();
    const float share = static_cast<float>(c) / 1000 + static_cast<float>(b) / 100 + static_cast<float>(a) / 10;
    return static_cast<double>(share) + 0.001;
}

bool groupExists(int group) { return group >= 0 && group < PopulationGenome::GROUP_COUNT; }

float drawNewValue(const Genotype& genotype, const Choices& choices, const MutationEvent& event) {
    // An old value of 0 gives no usable weights below, so the function then returns 0 unchanged.
    float old = 0;
    if (groupExists(choices.group)) {
        old = genotype.alleles[choices.group][choices.position];
    } else {
        CellMessages::notes() << "You found new gene type" << std::endl;
    }
    const int direction = RandomGenerator::draw() % 2 == 0 ? -1 : 1;
    const std::vector<float> candidates =
        valueCandidates(old, direction, event.lowerBound, event.upperBound, event.stepWidth);
    const std::vector<double> weights = candidateWeights(candidates);
    // Walks the weights, taking each one passed off q. With weights 0.5, 0.3, 0.2 and q = 0.6, the
    // first is too small and leaves 0.1, so the second is chosen. A candidate of 0.25 downwards
    // from 2 then gives 2 - 0.5 = 1.5.
    double q = drawSixDigitFraction();
    for (std::size_t k = 0; k < weights.size(); ++k) {
        if (weights[k] >= q) return old + old * candidates[k] * static_cast<float>(direction);
        q -= weights[k];
    }
    // Reached when there are no weights, or when rounding leaves a little of q after the last one.
    return old;
}

// Chooses what is still open and applies the mutation; returns false when the
// event cannot take effect.
bool apply(Choices& choices, const MutationEvent& event, GenotypeList& genotypes, Order order) {
    // The redraw loop further down ends only if some genotype has a non-zero size, so this is
    // checked first. That loop also replaces a given index that points at an empty genotype.
    const bool anyAlive =
        std::any_of(genotypes.begin(), genotypes.end(), [](const Genotype& g) { return g.size != 0; });
    if (!anyAlive) return false;

    const std::size_t count = genotypes.size();
    if (choices.genotype == -1) {
        choices.genotype = static_cast<int64_t>(drawIndex(count));
    } else if (choices.genotype < 0 || static_cast<uint64_t>(choices.genotype) >= count) {
        CellMessages::warnings() << "Warning! Mutation event: genotype " << choices.genotype << " does not exist (there are "
                  << count << "; nothing done)\n";
        return false;
    }
    while (genotypes[choices.genotype].size == 0) choices.genotype = static_cast<int64_t>(drawIndex(count));

    if (choices.group == -1) choices.group = RandomGenerator::draw() % PopulationGenome::GROUP_COUNT;

    const Genotype& chosen = genotypes[choices.genotype];
    if (groupExists(choices.group)) {
        const std::size_t genes = chosen.alleles[choices.group].size();
        if (choices.position == -1) {
            if (genes == 0) return false;
            choices.position = static_cast<int32_t>(drawIndex(genes));
        } else if (choices.position < 0 || static_cast<std::size_t>(choices.position) >= genes) {
            CellMessages::warnings() << "Warning! Mutation event: group " << choices.group << " has no gene at position "
                      << choices.position << " (nothing done)\n";
            return false;
        }
    } else if (choices.position == -1) {
        return false; // a group that does not exist has no genes to choose from
    }

    if (order == Order::ShareFirst && choices.share == -1) choices.share = drawShare();
    if (choices.value == -1) choices.value = drawNewValue(chosen, choices, event);
    if (order == Order::ValueFirst && choices.share == -1) choices.share = drawShare();
    // Written as a negated range test so that a NaN share is refused too.
    if (!(choices.share >= 0 && choices.share <= 1)) {
        CellMessages::warnings() << "Warning! Mutation event: share " << choices.share << " is outside 0..1 (nothing done)\n";
        return false;
    }

    Genotype& source = genotypes[choices.genotype];
    const double size = source.size;
    // The same rounded amount is taken from the source and given to the mutant, so the rounding to
    // float does not change the total: 1000 organisms with share 0.25 become 750 and 250.
    const double moved = static_cast<float>(size * choices.share);
    source.size = size - moved;

    // Copied before the append below, which can move the list's storage and leave `source` and
    // `chosen` dangling.
    Genotype mutant = copyGenotypeWithSize(source, moved);
    setAllele(mutant, choices.group, choices.position, choices.value);
    bool merged = false;
    // The source has already been reduced, so a mutant with unchanged alleles simply gets its
    // organisms added back there. The loop does not stop at a match and so relies on no two
    // genotypes in the list having the same alleles.
    for (Genotype& genotype : genotypes) {
        if (sameAlleles(genotype, mutant)) {
            genotype.size += moved;
            merged = true;
        }
    }
    if (!merged) genotypes.push_back(std::move(mutant));
    return true;
}

Choices choicesOf(const MutationEvent& event) {
    return {event.genotype, event.group, event.position, event.value, event.share};
}

} // namespace

void applyScheduledEvent(MutationEvent& event, GenotypeList& genotypes) {
    Choices choices = choicesOf(event);
    // The choices are written back whatever the result, including those drawn before a refusal. A
    // later firing of the same event finds them set and does not draw them again, except for a
    // genotype that has become empty.
    apply(choices, event, genotypes, Order::ShareFirst);
    event.genotype = choices.genotype;
    event.group = choices.group;
    event.position = choices.position;
    event.value = choices.value;
    event.share = choices.share;
}

void applyRandomEvent(const MutationEvent& event, GenotypeList& genotypes) {
    Choices choices = choicesOf(event);
    apply(choices, event, genotypes, Order::ValueFirst);
}

std::vector<float> valueCandidates(float value, int direction, float lowerBound, float upperBound,
                                   float stepWidth) {
    // A step lost in the value's precision ends the stepping (no endless loop).
    std::vector<float> candidates;
    if (direction > 0) {
        // Stopping at twice the value keeps the relative change of a positive value at 1 or less.
        // From 10 with an upper bound of 13 and steps of 1, the candidates are 0.1 and 0.2 from
        // the loop and 0.3 from the bound.
        const float high = std::min(upperBound, 2 * value);
        for (float previous = value, c = value + stepWidth; c > previous && c < high; previous = c, c += stepWidth) {
            candidates.push_back((c - value) / value);
        }
        candidates.push_back((high - value) / value);
    } else {
        const float low = lowerBound >= 0 ? lowerBound : 0.0f;
        for (float previous = value, c = value - stepWidth; c < previous && c > low; previous = c, c -= stepWidth) {
            candidates.push_back((value - c) / value);
        }
        candidates.push_back((value - low) / value);
    }
    return candidates;
}

std::vector<double> candidateWeights(const std::vector<float>& candidates) {
    std::vector<double> weights;
    weights.reserve(candidates.size());
    double sum = 0;
    for (float x : candidates) {
        const double rest = 1.0 - x;
        // The weight peaks at x = 0.2 and is zero at x = 1. Candidates 0.1, 0.2 and 0.3 give about
        // 1.97, 2.46 and 2.16, which scale to roughly 0.30, 0.37 and 0.33.
        weights.push_back(30.0 * x * rest * rest * rest * rest);
        sum += weights.back();
    }
    // Catches NaN and infinity from an old value of 0, and the negative sum left when a positive
    // value already lies beyond its bound; the caller then keeps the old value.
    if (!(sum > 0) || !std::isfinite(sum)) return {};
    for (double& weight : weights) weight /= sum;
    return weights;
}
