/*
 * Executes an already parsed transfer request against a cell's community or, without a cell,
 * against the registry alone. The two population numbers are resolved first and the size checked
 * next, so a rejected request changes nothing. The new genome is then built and offered to the
 * registry and the cell, the acceptor in the cell is reduced, and the outcome tells the caller
 * whether a registry entry was created.
 */
#include "population/horizontal_transfer_request.h"

#include <cmath>
#include <iostream>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"

namespace {

// The population a command number names, in the cell (by the registry entry's
// identifier) or in the registry itself; null when there is none.
PolymorphPopulation* namedPopulation(int number, const Community& registry, const Community* cell) {
    if (number < 1 || number > registry.getPopulationCount()) return nullptr;
    if (cell == nullptr) return registry.getPopulations()[number - 1];
    // The number always refers to the registry, even for a cell: the entry found there is looked
    // up in the cell, and a negative position means the cell has no such population.
    const int position = findCellPopulation(*cell, registry, number - 1);
    return position < 0 ? nullptr : cell->getPopulations()[position];
}

} // namespace

std::optional<TransferOutcome> applyTransfer(const TransferRequest& request, Community& registry, Community* cell,
                                             const SubstrateCounts& counts) {
    PolymorphPopulation* acceptor = namedPopulation(request.acceptor, registry, cell);
    const PolymorphPopulation* donor = namedPopulation(request.donor, registry, cell);
    if (acceptor == nullptr || donor == nullptr) {
        std::cerr << "Warning! HGT: no population " << (acceptor == nullptr ? request.acceptor : request.donor)
                  << (cell != nullptr ? " in cell " + describeCell(request.cell) : std::string(" in the registry"))
                  << " (nothing done)" << std::endl;
        return std::nullopt;
    }
    // Written as a negation so that NaN is rejected along with negative sizes.
    if (!(request.size >= 0) || std::isinf(request.size)) {
        std::cerr << "Warning! HGT: new population size " << request.size << " is not a size (nothing done)"
                  << std::endl;
        return std::nullopt;
    }
    double size = request.size;
    // A request for 500 organisms from an acceptor of 300 moves 300 and leaves it at 0.
    if (cell != nullptr && size > acceptor->getSize()) {
        size = acceptor->getSize();
        std::cerr << "Warning! HGT: new population size is greater than acceptor size! Acceptor size was used\n";
    }

    // A local copy, because the call below removes the genes that could not be transferred and the
    // event text is built from what is left.
    PopulationGenome::GeneNumberLists genes = request.genes;
    const PopulationGenome genome = transferredGenome(*acceptor, *donor, genes, request.allele);
    const bool enough = size >= kMinPopulationSize;
    // The test of `enough` comes first, so too small a transfer never reaches the registry.
    const bool made = enough && registry.addNewTemplate(counts.nonspecific, counts.specific, genome, size, *acceptor) == 1;
    if (cell != nullptr) {
        if (enough) cell->addNewPopulation(genome, size, *acceptor);
        acceptor->setSize(acceptor->getSize() - size);
    }

    TransferOutcome outcome;
    outcome.made = made;
    outcome.event = "Cell: " + describeCell(request.cell) + "; ";
    if (made)
        outcome.event += "HGT: Population with transfered genes " + describeGeneCounts(genes) + " was added.";
    else
        outcome.event += "HGT: Population was not added (appended as a subpopulation)";
    return outcome;
}
