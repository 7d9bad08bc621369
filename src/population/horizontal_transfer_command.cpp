/*
 * Carries out a gene transfer requested as command text. parseTransfer() turns the text into a
 * request, and applyTransfer() resolves its population numbers, builds the new genome and updates
 * the registry and, when one is given, the cell. horizontalTransferCommand() joins the two: it
 * picks the cell if the location is in the active region, hands a new registry entry on to the
 * other cells of that region and records the event. A request that fails at either stage ends
 * there, before any population is changed.
 */
#include "population/horizontal_transfer_command.h"

#include <cmath>
#include <iostream>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "driver/active_region.h"
#include "core/instruction.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "population/community.h"
#include "population/gene_lists.h"
#include "population/polymorph_population.h"
#include "population/registry_lookup.h"
#include "space/environment.h"

namespace {

// "WORD:index": a word beginning with GREATEST counts from the largest value.
// Without ":" the text is the word and the index stays 1.
AlleleChoice parseAlleleChoice(const std::string& text) {
    AlleleChoice choice;
    // The last colon separates the index, so "GREATEST:3" gives fromTop 1 and index 3, while
    // "LEAST:2" gives fromTop -1 and index 2. Any word without the GREATEST prefix counts from the
    // smallest value.
    const std::size_t colon = text.rfind(':');
    const std::string word = boost::algorithm::trim_copy(colon == std::string::npos ? text : text.substr(0, colon));
    choice.fromTop = boost::algorithm::istarts_with(word, "GREATEST") ? 1 : -1;
    if (colon != std::string::npos) choice.index = readInt(text.substr(colon + 1));
    return choice;
}

// The population a command number names, in the cell (by the registry entry's
// identifier) or in the registry itself; null when there is none.
PolymorphPopulation* namedPopulation(int number, const Community& registry, const Community* cell) {
    // Command numbers start at 1 and positions at 0, so number 1 is registry position 0. A cell
    // may hold its populations in another order or lack some, hence the lookup instead of using
    // the same position there.
    if (number < 1 || number > registry.getPopulationCount()) return nullptr;
    if (cell == nullptr) return registry.getPopulations()[number - 1];
    const int position = findCellPopulation(*cell, registry, number - 1);
    return position < 0 ? nullptr : cell->getPopulations()[position];
}

} // namespace

std::optional<TransferRequest> parseTransfer(const std::string& value, int dimension) {
    TransferRequest request;
    bool located = false;
    // The group persists from item to item: "GENE_TYPE:N; SUB_NUM:1; SUB_NUM:4; GENE_TYPE:P;
    // SUB_NUM:2" puts two numbers in the N list and one in the P list.
    int group = 1;
    for (const Argument& argument : splitArguments(value)) {
        const std::string key = boost::algorithm::to_upper_copy(argument.argKey);
        if (key.empty()) continue; // an empty item, e.g. after a trailing ";"
        if (key == "LOCATION") {
            parseCellCoordinates(argument.argValue, dimension, request.cell);
            located = true;
            continue;
        }
        // The first named item ahead of LOCATION ends the reading, even if a LOCATION follows
        // later; the check after the loop then rejects the command.
        if (!located) break;
        if (key == "ACCEPTOR") {
            request.acceptor = readInt(argument.argValue);
        } else if (key == "DONOR") {
            request.donor = readInt(argument.argValue);
        } else if (key == "GENE_TYPE") {
            group = metabolicGroupOf(argument.argValue);
        } else if (key == "SUB_NUM") {
            appendGeneNumbers(argument.argValue, request.genes[group]);
        } else if (key == "P_SIZE" || key == "POP_SIZE") {
            request.size = readDouble(argument.argValue);
        } else if (key == "ALLELE") {
            request.allele = parseAlleleChoice(argument.argValue);
        } else {
            std::cerr << "Warning! Unknown item in the HGT instruction: " << argument.argKey << " (ignored)"
                      << std::endl;
        }
    }
    if (!located) {
        std::cerr << "You should declare the cell coordinates in the HGT instruction!" << std::endl;
        return std::nullopt;
    }
    return request;
}

std::optional<TransferOutcome> applyTransfer(const TransferRequest& request, Community& registry, Community* cell,
                                             const SubstrateCounts& counts) {
    PolymorphPopulation* acceptor = namedPopulation(request.acceptor, registry, cell);
    const PolymorphPopulation* donor = namedPopulation(request.donor, registry, cell);
    if (acceptor == nullptr || donor == nullptr) {
        // If both populations are missing, just the acceptor's number is reported.
        std::cerr << "Warning! HGT: no population " << (acceptor == nullptr ? request.acceptor : request.donor)
                  << (cell != nullptr ? " in cell " + describeCell(request.cell) : std::string(" in the registry"))
                  << " (nothing done)" << std::endl;
        return std::nullopt;
    }
    // The negated comparison also catches NaN, for which every ordered comparison is false;
    // `request.size < 0` would let it through. Infinity passes the first test and needs its own.
    if (!(request.size >= 0) || std::isinf(request.size)) {
        std::cerr << "Warning! HGT: new population size " << request.size << " is not a size (nothing done)"
                  << std::endl;
        return std::nullopt;
    }
    double size = request.size;
    // The limit applies in a cell alone, because there the organisms are taken from the acceptor,
    // whose size would otherwise go negative. Registry entries give up none.
    if (cell != nullptr && size > acceptor->getSize()) {
        size = acceptor->getSize();
        std::cerr << "Warning! HGT: new population size is greater than acceptor size! Acceptor size was used\n";
    }

    // Worked on as a copy: transferredGenome() drops genes that were not transferred, and the
    // event text below must name the remaining ones, while the request stays as read.
    PopulationGenome::GeneNumberLists genes = request.genes;
    const PopulationGenome genome = transferredGenome(*acceptor, *donor, genes, request.allele);
    const bool enough = size >= kMinPopulationSize;
    // Below the minimum size the registry is not called at all. A result of 1 is what marks a new
    // entry.
    const bool made = enough && registry.addNewTemplate(counts.nonspecific, counts.specific, genome, size, *acceptor) == 1;
    if (cell != nullptr) {
        if (enough) cell->addNewPopulation(genome, size, *acceptor);
        // Must follow the insertion and read the current size, since the new organisms may have
        // joined the acceptor itself.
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

void horizontalTransferCommand(const std::string& value, OrvProcessor3D& processor) {
    const std::optional<TransferRequest> request = parseTransfer(value, processor.dimension);
    if (!request) return;
    // Outside the active region the transfer acts on the registry alone.
    Environment* transferCell = inActiveRegion(processor, request->cell) ? cellAt(processor, request->cell) : nullptr;
    Community& registry = processor.declaredCommunity;
    const SubstrateCounts counts{static_cast<int>(processor.nsCount), static_cast<int>(processor.ssCount)};
    const std::optional<TransferOutcome> outcome =
        applyTransfer(*request, registry, transferCell ? &transferCell->getCommunity() : nullptr, counts);
    if (!outcome) return;
    if (outcome->made) {
        // Relies on the new entry being last in the registry, so nothing may be added to the
        // registry between applyTransfer() and this line.
        const PolymorphPopulation& entry = *registry.getPopulations().back();
        forEachRegionCell(processor, [&](const CellCoordinates&, Environment& cell) {
            // The transfer cell is skipped because applyTransfer() has already given it the
            // population, with its organisms. If the transfer ran on the registry alone, the
            // pointer is null, no cell matches it and each cell of the region gets the copy.
            if (&cell != transferCell) cell.getCommunity().addCopy(0, entry, &cell);
        });
    }
    // Reached for transfers that made no new entry as well; their event text says so.
    processor.recordEvent(outcome->event);
}
