/*
 * Applies a parsed mutation request to two genomes, the registry's entry and the matching
 * population in one cell, so that both describe the same kind afterwards. The checks run before
 * either genome is changed.
 */
#include "population/mutation_request.h"

#include <cmath>
#include <iostream>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/mutation.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"

std::optional<std::string> applyMutation(const MutationRequest& request, Community& registry, Community& cell) {
    const int n = request.population;
    // The request counts from 1, so n = 1 means registry index 0, and the default 0 is refused
    // here.
    if (n < 1 || n > registry.getPopulationCount()) {
        std::cerr << "No population with such number: " << n << std::endl;
        return std::nullopt;
    }
    const int position = findCellPopulation(cell, registry, n - 1);
    if (position < 0) {
        std::cerr << "Warning! Population " << n << " is not in cell " << describeCell(request.cell)
                  << " (mutation not done)" << std::endl;
        return std::nullopt;
    }
    if (!(request.share >= 0) || std::isinf(request.share)) {
        std::cerr << "Warning! Mutation share (COUNT) " << request.share
                  << " is not a share of a population (mutation not done)" << std::endl;
        return std::nullopt;
    }
    const std::string prefix = "Cell: " + describeCell(request.cell) + "; ";
    PolymorphPopulation& target = *cell.getPopulations()[position];
    // Tested on the cell's population, not the registry's, and before both changes, so a
    // population that is too small leaves the registry as it was.
    if (target.getSize() < kMinPopulationSize)
        return prefix + "Warning! Mutation of zero-sized population occured! Nothing is done\n";

    const int number = countedFromZero(request.geneNumber);
    const auto share = static_cast<float>(request.share);
    const std::optional<std::string> report = reportMutation(*registry.getPopulations()[n - 1], request.type, number,
                                                             request.fromValue, request.toValue, share);
    // A missing gene ends the work here, before the cell's genome is changed.
    if (!report) return std::nullopt;
    target.getGenome().mutateGene(request.type, number, request.fromValue, request.toValue, share);
    return prefix + *report;
}
