/*
 * Draws a random mutation for a cell and applies it through the same reporting function that takes
 * explicit values. The genome decides whether the gene exists, and text is built only after it has
 * accepted the change.
 */
#include "population/mutation.h"

#include <sstream>

#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "population/community.h"
#include "population/polymorph_population.h"

namespace {

constexpr int kMetabolicGroups = 3; // N, S, P

// A fraction in [0, 1) on a grid of 1/32767.
float drawFraction() { return static_cast<float>(RandomGenerator::draw() % 32767) / 32767.0f; }

} // namespace

std::optional<std::string> reportMutation(PolymorphPopulation& population, int type, int number, float fromValue,
                                          float toValue, float share) {
    if (!population.getGenome().mutateGene(type, number, fromValue, toValue, share)) return std::nullopt;
    const float percent = share * 100.0f;
    std::ostringstream text;
    text << "Mutation: gene " << number << " (type " << type << ") from " << fromValue << " to " << toValue
         << " position were transfered " << percent << "%";
    return text.str();
}

float mutantShare(double mutationDensity, double size) {
    float share = static_cast<float>(10.0 * mutationDensity / size);
    if (share < 1e-6f) share = 1e-6f;
    // The negated test also turns NaN, from zero density over zero size, into 1. In the ordinary
    // case a density of 5 and a size of 1000 give 0.05.
    if (!(share < 1.0f)) share = 1.0f; // also an empty population (infinite share)
    return share;
}

std::optional<std::string> mutateAtRandom(Community& cell) {
    const int count = cell.getPopulationCount();
    if (count == 0) return std::nullopt;
    PolymorphPopulation& population = *cell.getPopulations()[RandomGenerator::draw() % count];
    if (population.getSize() < kMinPopulationSize) return std::nullopt;
    const int group = RandomGenerator::draw() % kMetabolicGroups;
    const int genes = population.getGenome().getGenesCount(group);
    // Must precede the next draw, which divides by the number of genes.
    if (genes == 0) return std::nullopt;
    const GeneticSpectrumVector& gene = population.getGenome().getGene(group, RandomGenerator::draw() % genes);
    const int number = gene.getNumber();
    const float low = gene.getMinValue();
    // The fraction stays below 1: bounds 2 and 6 with a fraction of 0.25 give 3.
    const float toValue = low + (gene.getMaxValue() - low) * drawFraction();
    // Kept as its own statement after toValue, so the two fractions are drawn in a fixed order.
    const float fromValue = gene.sampleValue(drawFraction());
    return reportMutation(population, group, number, fromValue, toValue, mutantShare(cell.getParameters().mutationDensity, population.getSize()));
}
