/*
 * Applies an already parsed gene loss request to one cell. The population is resolved first and
 * the share checked next, so a refusal returns before anything is modified. After that a copy of
 * the genome loses the listed genes and is offered to the registry and the cell, and the source
 * gives up the same number of organisms.
 */
#include "population/gene_loss_request.h"

#include <cmath>
#include <iostream>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"

std::optional<std::string> applyGeneLoss(const GeneLossRequest& request, Community& registry, Community& cell,
                                         const SubstrateCounts& counts) {
    int position = 0;
    // An absent number means position 0, the first population of the cell.
    if (request.population) {
        const int n = *request.population;
        if (n < 1 || n > registry.getPopulationCount()) {
            std::cerr << "No population with such number: " << n << std::endl;
            return std::nullopt;
        }
        // `n` counts from 1 and the lookup from 0, so population 3 is searched for as registry
        // index 2.
        position = findCellPopulation(cell, registry, n - 1);
    }
    if (position < 0 || position >= cell.getPopulationCount()) {
        std::cerr << "Warning! GENE_LOSS: no such population in cell " << describeCell(request.cell)
                  << " (nothing done)" << std::endl;
        return std::nullopt;
    }
    double share = request.share;
    // Infinity is refused here; otherwise the clamp below would quietly turn it into the whole
    // population.
    if (!(share >= 0) || std::isinf(share)) {
        std::cerr << "Warning! GENE_LOSS: share (COUNT) " << share << " is not a share of a population (nothing done)"
                  << std::endl;
        return std::nullopt;
    }
    if (share > 1) {
        std::cerr << "Warning! GENE_LOSS: share (COUNT) " << share
                  << " is greater than 1! The whole population was used" << std::endl;
        share = 1;
    }

    // A raw pointer: a new population may be appended below.
    PolymorphPopulation* source = cell.getPopulations()[position];
    PopulationGenome::GeneNumberLists genes = request.genes;
    genes[3].clear();
    genes[4].clear();
    // Deleting from a copy keeps the source's genome intact for the organisms that stay behind.
    PopulationGenome reduced = source->getGenome().monomorphicCopy();
    reduced.deleteGenes(genes);
    const double size = source->getSize() * share;
    bool made = false;
    if (size >= kMinPopulationSize) {
        made = registry.addNewTemplate(counts.nonspecific, counts.specific, reduced, size, *source) == 1;
        cell.addNewPopulation(reduced, size, *source);
    }
    // Subtracting comes last because `size` and both insertions are based on the source before the
    // loss.
    source->setSize(source->getSize() - size);

    std::string event = "Cell: " + describeCell(request.cell) + "; ";
    if (made)
        event += "Population with deleted genes " + describeGeneCounts(genes) + " was added.";
    else
        event += "Population was not added (appended as a subpopulation)";
    return event;
}
