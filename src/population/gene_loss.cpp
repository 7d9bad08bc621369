/*
 * Splits a small random part off one population of a cell and lets it live on with fewer genes. A
 * population is picked, the size of the part is fixed, and each metabolic group may then lose one
 * contiguous run of genes. The reduced genome goes to both the registry and the cell before the
 * source shrinks.
 */
#include "population/gene_loss.h"

#include <algorithm>

#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/gene_segment_draw.h"
#include "population/polymorph_population.h"

namespace {

constexpr int kMetabolicGroups = 3;
constexpr double kRandomShare = 0.001;
constexpr double kLargestRandomLoss = 1e6;

bool hasMetabolicGene(const PopulationGenome& genome) {
    return genome.getGenesCount(0) + genome.getGenesCount(1) + genome.getGenesCount(2) > 0;
}

} // namespace

std::optional<std::string> loseGenesAtRandom(const CellCoordinates& where, Community& cell, Community& registry,
                                             const GroupChances& chances, const SubstrateCounts& counts) {
    const int count = cell.getPopulationCount();
    if (count == 0) return std::nullopt;
    // A raw pointer: new populations may be appended below.
    PolymorphPopulation* source = cell.getPopulations()[RandomGenerator::draw() % count];
    // A population of 5,000,000 gives up 5,000 organisms; the cap takes hold above 1e9.
    const double size = std::min(kRandomShare * source->getSize(), kLargestRandomLoss);

    bool made = false;
    PopulationGenome::GeneNumberLists genes;
    if (size >= kMinPopulationSize) {
        for (int group = 0; group < kMetabolicGroups; ++group) {
            // A group that is passed over keeps an empty list, which the event text counts as 0
            // genes.
            if (!drawsOneIn(chances[group])) continue;
            const PopulationGenome& genome = source->getGenome();
            genes[group] = drawGeneRun(genome, group, genome.getGenesCount(group), runLengthShape(cell.getParameters().beta, group));
        }
        PopulationGenome reduced = source->getGenome().monomorphicCopy();
        reduced.deleteGenes(genes);
        if (hasMetabolicGene(reduced)) {
            // Only a return of 1 makes the event say "was added"; the cell receives the organisms
            // whatever the registry returns.
            made = registry.addNewTemplate(counts.nonspecific, counts.specific, reduced, size, *source) == 1;
            cell.addNewPopulation(reduced, size, *source);
            // The size is read afresh, after the insertion, so organisms that joined this same
            // population would still be counted.
            source->setSize(source->getSize() - size);
        }
    }
    const std::string prefix = "Cell: " + describeCell(where) + "; ";
    if (made) return prefix + "SGL: Population with deleted genes " + describeGeneCounts(genes) + " was added.";
    return prefix + "SGL: Population was not added";
}
