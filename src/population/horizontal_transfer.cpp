/*
 * Moves genes of a donor population into part of an acceptor population, for genes a caller lists
 * or for genes drawn at random. transferredGenome() builds only a genome: it starts from a
 * monomorphic copy of the acceptor's, adds what the donor can supply and trims the caller's lists
 * on the way. transferAtRandom() draws two populations of a cell, then genes and values, adds the
 * resulting organisms to the registry and the cell, and takes their number off the acceptor. Both
 * draw on gene groups 0 to 2 and leave the donor's genome unchanged.
 */
#include "population/horizontal_transfer.h"

#include <algorithm>
#include <iostream>

#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/gene_segment_draw.h"
#include "population/phage_polymorph_population.h"
#include "population/polymorph_population.h"

namespace {

constexpr int kMetabolicGroups = 3;
constexpr double kRandomShare = 0.001;
// The cap takes over above an acceptor size of 1e9, where a thousandth passes 1e6.
constexpr double kLargestRandomTransfer = 1e6;

void reportMissingDonorGene(int group, int number) {
    std::cerr << "Warning! HGT: the donor has no gene: type = " << group << ", num = " << number + 1
              << " (not transferred)" << std::endl;
}

} // namespace

PopulationGenome transferredGenome(const PolymorphPopulation& acceptor, const PolymorphPopulation& donor,
                                   PopulationGenome::GeneNumberLists& genes, const AlleleChoice& choice) {
    PopulationGenome genome = acceptor.getGenome().monomorphicCopy();
    const PopulationGenome& source = donor.getGenome();
    for (int group = kMetabolicGroups; group < PopulationGenome::GROUP_COUNT; ++group) genes[group].clear();

    // Counted before the donor is checked: two listed genes of which the donor has just one still
    // take the dominant-value path below, and `choice` goes unused.
    const std::size_t listed = genes[0].size() + genes[1].size() + genes[2].size();
    if (listed == 1) {
        const int group = !genes[0].empty() ? 0 : (!genes[1].empty() ? 1 : 2);
        const int number = genes[group].front();
        if (source.findGene(group, number) == nullptr) {
            reportMissingDonorGene(group, number);
            genes[group].clear();
        } else {
            const float value = source.getAlleleValue(group, number, choice.fromTop, choice.index);
            // When addGene() refuses the gene, the list is emptied so that the caller does not
            // report it as transferred.
            if (!genome.addGene(group, number, {value}, {1.0f})) genes[group].clear();
        }
        return genome;
    }

    PopulationGenome::AlleleValueLists values;
    for (int group = 0; group < kMetabolicGroups; ++group) {
        std::vector<int>& list = genes[group];
        // Compacts the list in place. `kept` cannot overtake the element being read, so nothing
        // unread is overwritten. With {2, 5, 7} and a donor lacking 5, the list becomes {2, 7} and
        // `values` gets two entries, which keeps number and value paired by position.
        std::size_t kept = 0;
        for (const int number : list) {
            if (source.findGene(group, number) == nullptr) {
                reportMissingDonorGene(group, number);
                continue;
            }
            list[kept++] = number;
            values[group].push_back(source.getDominantValue(group, number));
        }
        list.resize(kept);
    }
    genome.addGenes(genes, values);
    return genome;
}

std::optional<std::string> transferAtRandom(const CellCoordinates& where, Community& cell, Community& registry,
                                            const GroupChances& chances, const SubstrateCounts& counts) {
    const int count = cell.getPopulationCount();
    if (count == 0) return std::nullopt;
    int acceptorIndex = RandomGenerator::draw() % count;
    const int donorIndex = RandomGenerator::draw() % count;
    // The shift wraps round: with three populations and 2 drawn twice, the acceptor becomes 0.
    // With a single population the index stays 0, so it is both acceptor and donor.
    if (acceptorIndex == donorIndex) acceptorIndex = (acceptorIndex + 1) % count;
    // Raw pointers: new populations may be appended below.
    PolymorphPopulation* acceptor = cell.getPopulations()[acceptorIndex];
    const PolymorphPopulation* donor = cell.getPopulations()[donorIndex];
    if (acceptor->getKind() == PhagePolymorphPopulation::KIND || donor->getKind() == PhagePolymorphPopulation::KIND)
        return std::nullopt;

    const std::string prefix = "Cell: " + describeCell(where) + "; ";
    const double size = std::min(kRandomShare * acceptor->getSize(), kLargestRandomTransfer);
    // This early exit still yields an event text, and neither community has been changed yet.
    if (size < kMinPopulationSize) return prefix + "SHGT: Low size (nothing appended)";

    const PopulationGenome& source = donor->getGenome();
    PopulationGenome::GeneNumberLists genes;
    PopulationGenome::AlleleValueLists values;
    for (int group = 0; group < kMetabolicGroups; ++group) {
        if (!drawsOneIn(chances[group])) continue;
        const int m = source.getGenesCount(group);
        // Runs of N genes are bounded by one gene fewer than the donor has.
        const int upper = group == 0 ? m - 1 : m;
        genes[group] = drawGeneRun(source, group, upper, runLengthShape(cell.getParameters().beta, group));
        for (const int number : genes[group]) {
            // The lower bound of 1 keeps the modulo below from dividing by zero. Three alleles
            // give positions 1 to 3, counted from the largest value.
            const int alleles = std::max(source.getAllelesNumber(group, number), 1);
            values[group].push_back(source.getAlleleValue(group, number, 1, 1 + RandomGenerator::draw() % alleles));
        }
    }
    if (!anyMetabolicGene(genes)) return std::nullopt;

    PopulationGenome genome = acceptor->getGenome().monomorphicCopy();
    genome.addGenes(genes, values);
    const bool made = registry.addNewTemplate(counts.nonspecific, counts.specific, genome, size, *acceptor) == 1;
    cell.addNewPopulation(genome, size, *acceptor);
    // The size is read again after the insertion, so if the new organisms were merged into the
    // acceptor itself, that gain is kept in the subtraction.
    acceptor->setSize(acceptor->getSize() - size);
    if (made) return prefix + "SHGT: Population with transfered genes " + describeGeneCounts(genes) + " was added.";
    return prefix + "SHGT: Population was not added (appended as a subpopulation)";
}
