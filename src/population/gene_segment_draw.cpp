/*
 * Makes the random choices for gene transfer and loss: whether a group takes part, and which run
 * of neighbouring genes is taken.
 */
#include "population/gene_segment_draw.h"

#include <cmath>
#include <cstdint>

#include "core/random_generator.h"
#include "population/beta_draw.h"
#include "population/population_genome.h"

bool drawsOneIn(float probability) {
    if (!(probability > 0)) return false;
    // A probability of 0.3 gives a period of 3, so multiples of 3 succeed.
    const double period = std::trunc(1.0 / static_cast<double>(probability));
    const int r = RandomGenerator::draw();
    if (period <= 1) return true;
    // Only 0 is a multiple of so large a period, and the cast to int below might not hold it.
    if (period > RandomGenerator::maxValue()) return r == 0;
    return r % static_cast<int>(period) == 0;
}

RunLengthShape runLengthShape(const BetaDrawParameters& beta, int group) {
    switch (group) {
    case 0: return beta.ns;
    case 1: return beta.ss;
    default: return beta.sp;
    }
}

std::vector<int> drawGeneRun(const PopulationGenome& genome, int group, int upper, const RunLengthShape& shape) {
    const int m = genome.getGenesCount(group);
    if (m == 0) return {};
    const auto top = static_cast<float>(upper);
    const float drawn = drawBeta((top - 1) * shape.mean + 1, shape.dispersion * static_cast<float>(m), 1, top);
    int u = m;
    if (drawn < static_cast<float>(m)) u = drawn > 0 ? static_cast<int>(drawn) : 0;
    int start = 0;
    // Here u < m, so the modulus is at least 1. With m = 5 and u = 2 the start lies in 0..2.
    if (u != m) start = static_cast<int>(static_cast<uint32_t>(RandomGenerator::draw()) % static_cast<uint32_t>(m - u));
    return genome.getGenesNumbers(group, start, u);
}
