/*
 * Reads the population and phage blocks of a script and registers each as an item of the declared
 * community. A block parser walks the lines up to the block's end, collecting sizes, rates and
 * genes in locals, while distribution texts and names go straight into the shared declarations
 * under the item's number. Once the block is read, finishItemNames supplies what was left out; it
 * has to run before the registry checks, whose messages use the latest name. Input that cannot be
 * accepted ends the run with a ScriptStop.
 */
#include "driver/orv_processor.h"

#include "driver/gene_line.h"
#include "core/instruction.h"
#include "core/script_stop.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "driver/distributions.h"
#include "population/allele_combinations.h"
#include "population/genetic_spectrum.h"
#include "population/phage_polymorph_population.h"
#include "population/population_genome.h"
#include "strategies/registry_index_lookup.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

namespace {

// The keys of the blocks: a line with one of them is that instruction,
// whatever characters its value holds; any other line holding "(" is a
// cell entry.
const std::vector<std::string> kPopulationKeys{"SIZE",      "DISTRIBUTION", "POP_NAME",   "K_DEATH", "K_FLOW",
                                               "MOTILITY",  "INCREASER",    "SYNTHESIZER", "CPROD",  "CCONS_NSP",
                                               "CCONS_SP",  "GENE_N",       "GENE_S",     "GENE_P",  "GENE_I",
                                               "GENE_CH"};
// A key handled in parsePhageBlock has to be listed here as well, or its line would count as a
// cell entry once its value holds a "(".
const std::vector<std::string> kPhageKeys{"SIZE", "DISTRIBUTION", "POP_NAME", "GENE_V"};

// Gene numbers count from 1 in scripts; a genome holds at most 31 genes of a group.
constexpr int kMaxGeneNumber = 31;

// Ties a gene key to the type number readGene expects and to the list that collects its genes.
struct GeneKind {
    const char* key;
    // The values are the case labels in readGene; 4 is kept for phage genes, which is why GENE_CH
    // has type 5 but group 4.
    int type;
    int group; // position in the block's gene lists: N, S, P, I, CH
};

constexpr std::array<GeneKind, 5> kPopulationGenes{{
    {"GENE_N", 0, 0}, {"GENE_S", 1, 1}, {"GENE_P", 2, 2}, {"GENE_I", 3, 3}, {"GENE_CH", 5, 4}}};

// A whole number written without exponent and separators, however large.
std::string wholeNumberText(double value) {
    // "%.0f" prints neither exponent nor decimals, so 1e12 reads 1000000000000 in the message.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The growth step of a population goes through all its allele combinations;
// beyond the bound it would never finish (or, as genotypes, fill the memory),
// so the run stops here, before any is built.
void requireEnumerableAlleles(const PopulationGenome& genome, const std::string& name, int modelType) {
    const double combinations = alleleCombinations(genome, modelType);
    const double limit = maxAlleleCombinations(modelType);
    // A count equal to the limit still passes.
    if (combinations > limit)
        throw ScriptStop("population " + name + " has " + wholeNumberText(combinations) +
                         " allele combinations; the growth step can go through at most " + wholeNumberText(limit));
}

// The entries of one cell-entry line: "(1,1)=2; (2,1)=3".
std::vector<std::string> cutEntries(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    // The bound includes line.size(), so a text ending in ";" yields a last empty piece and an
    // empty line yields one empty piece. Blanks stay: "(1,1)=2; (2,1)=3" gives "(1,1)=2" and "
    // (2,1)=3".
    while (begin <= line.size()) {
        const std::size_t end = std::min(line.find(';', begin), line.size());
        pieces.push_back(line.substr(begin, end - begin));
        begin = end + 1;
    }
    return pieces;
}

std::string upperTrimmed(const std::string& text) {
    return boost::algorithm::trim_copy(boost::algorithm::to_upper_copy(text));
}

} // namespace

// Adds one line of cell entries to the distribution text of the item at `position`. The first line
// of an item opens a new text and later ones are joined to it with ";", so the lines "(1,1)=2" and
// "(2,1)=3" end up as "user_defined:(1,1)=2;(2,1)=3".
void OrvProcessor3D::addCellEntryLine(const std::string& line, std::vector<std::string>& distributions,
                                      std::size_t position, bool populationSizes) {
    // Trimmed first so that a leading word starts at position 0, where the erase below begins.
    // That erase drops single letters found in the word, not the word as a whole, and stops at the
    // first other character, such as a blank or "(".
    std::string entry = boost::algorithm::trim_copy(line);
    // Cell-entry lines may follow the word "distribution" written in lower case.
    entry.erase(0, entry.find_first_not_of("distrbuon"));
    // All pieces are checked before the line is stored in `distributions`.
    for (const std::string& piece : cutEntries(entry)) checkCellEntryAmount(piece, populationSizes);
    // A size equal to `position` means that this item has no text yet.
    if (distributions.size() == position)
        distributions.push_back("user_defined:" + entry);
    else if (position < distributions.size())
        distributions[position] += ";" + entry;
}

// Turns a gene line into a spectrum of the given type, where 0 to 3 and 5 are population genes and
// 4 is the phage gene. The number in the line chooses the gene's name: types 0 to 2 borrow it from
// the declared substrates, so those substrates must be known before the gene is read, and the
// other types build it from the number.
GeneticSpectrumVector OrvProcessor3D::readGene(const std::string& line, int type) const {
    const bool phageGene = type == 4;
    GeneLine gene = parseGeneLine(line, !phageGene);
    const int n = gene.number;
    std::string name;
    switch (type) {
    case 0:
    case 1:
    case 2: {
        const std::vector<std::string>& names =
            type == 0 ? declarations.substrateSet.nsNames() : declarations.substrateSet.ssNames();
        // The test for n < 1 comes first, because a negative number cast to size_t would turn into
        // a huge one. Past this check names[n - 1] is within the list.
        if (n < 1 || static_cast<std::size_t>(n) > names.size())
            throw ScriptStop("gene number " + std::to_string(n) + " names no " +
                             (type == 0 ? "nonspecific" : "specific") + " substrate (there are " +
                             std::to_string(names.size()) + ")");
        name = names[n - 1];
        break;
    }
    case 3: name = "IM" + std::to_string(n); break;
    case 5: name = "CH" + std::to_string(n); break;
    default: name = "Virus " + std::to_string(n); break;
    }
    // The only range check for types 3, 4 and 5; for substrate genes it adds the upper bound when
    // more than 31 substrates are declared.
    if (n < 1 || n > kMaxGeneNumber)
        throw ScriptStop("gene number " + std::to_string(n) + " lies outside 1 to " + std::to_string(kMaxGeneNumber));
    // Scripts count genes from 1 and the spectrum from 0, so gene 1 is passed as 0.
    return GeneticSpectrumVector(n - 1, gene.values, gene.frequencies, type, name);
}

// Expects `index` at the line after the header and leaves it at the end line, or at lines.size()
// if there is none. Values are only collected in the loop; the genome is built afterwards, so the
// keys may come in any order.
void OrvProcessor3D::parsePopulationBlock(std::size_t& index) {
    // Kept for the refusal at the end, which should point at the block's header although `index`
    // has moved on by then.
    const std::size_t header = index - 1;
    // This and the values below are the defaults that hold when the block lacks the matching key.
    double size = 15;
    float motility = 0, deathCoefficient = 0, outflowCoefficient = 1;
    float productionRate = 10000000, nsCapacity = 50000000, ssCapacity = 500000;
    std::string trophicName, synthesisName;
    // One list for each gene group, indexed by GeneKind::group.
    std::array<PopulationGenome::GeneList, 5> genes;
    bool distributionSeen = false;
    // The count before this population joins, which makes it the zero-based number of the new
    // item.
    const std::size_t item = static_cast<std::size_t>(declaredCommunity.getPopulationCount());

    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        if (boost::algorithm::istarts_with(line, "end pop")) break;
        Instruction instruction = splitInstruction(line);
        const std::string& key = instruction.key;
        // Tested before the keys, since a cell entry has no key of its own and would otherwise
        // fall through to the gene lookup and be lost.
        if (isCellEntryLine(line, key, kPopulationKeys)) {
            addCellEntryLine(line, declarations.populationDistributions, item, true);
            noteDistributionLine('P', item, index);
            distributionSeen = true;
        } else if (key == "SIZE") {
            size = requireSize(readDouble(requireValue(instruction)), "SIZE");
        } else if (key == "DISTRIBUTION") {
            declareItemDistribution(requireValue(instruction));
            noteDistributionLine('P', item, index);
            distributionSeen = true;
        } else if (key == "POP_NAME") {
            declarations.populationNames.push_back(readFileName(requireValue(instruction), "POP_NAME"));
            declarations.populationNameGiven = true;
        } else if (key == "K_DEATH") {
            // The coefficient is multiplied by the number of cells: 0.01 on a 10 x 10 x 1 grid is
            // stored as 1. The sizes are used as they stand at this line, so the grid has to be
            // declared before the block. The product is taken in 64 bits because a grid of 2000 x
            // 2000 x 1000 cells already exceeds a 32-bit int.
            deathCoefficient = static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "K_DEATH")) *
                               static_cast<float>(int64_t(declarations.sizeX) * int64_t(declarations.sizeY) *
                                                  int64_t(declarations.sizeZ));
        } else if (key == "K_FLOW") {
            outflowCoefficient = static_cast<float>(requireFinite(readFloat(requireValue(instruction)), "K_FLOW"));
            // A value outside the range only draws a message and is used as given; the same goes
            // for MOTILITY below.
            if (outflowCoefficient > 1 || outflowCoefficient < 0) std::cerr << "K_FLOW should lie in [0.0, 1.0]\n";
        } else if (key == "MOTILITY") {
            motility = static_cast<float>(requireFinite(readFloat(requireValue(instruction)), "MOTILITY"));
            if (motility > 1 || motility < 0) std::cerr << "MOTILITY should lie in [0.0, 1.0]\n";
        } else if (key == "INCREASER") {
            trophicName = upperTrimmed(requireValue(instruction));
        } else if (key == "SYNTHESIZER") {
            synthesisName = upperTrimmed(requireValue(instruction));
        } else if (key == "CPROD") {
            productionRate = static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "CPROD"));
        } else if (key == "CCONS_NSP") {
            nsCapacity = static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "CCONS_NSP"));
        } else if (key == "CCONS_SP") {
            ssCapacity = static_cast<float>(requireAmount(readFloat(requireValue(instruction)), "CCONS_SP"));
        } else {
            // A gene key may repeat, and each line adds one gene to its group. A key that matches
            // none of the five is passed over.
            for (const GeneKind& kind : kPopulationGenes)
                if (key == kind.key) genes[kind.group].push_back(readGene(line, kind.type));
        }
    }

    // Has to come before the checks below, because their messages call populationNames.back(),
    // which needs an entry even for an unnamed population.
    finishItemNames(distributionSeen, item, "");
    // Without INCREASER the population uses the symbiotic strategy: its
    // identifier says so, and so must the strategy that grows it.
    if (trophicName.empty()) trophicName = "SYMBIOTIC";
    // The lists go in group order N, S, P, I, CH, so a change to the group numbers in
    // kPopulationGenes must be carried over here.
    PopulationGenome genome(trophicName, synthesisName, genes[0], genes[1], genes[2], genes[3], genes[4],
                            registryIndexLookup());
    requireEnumerableAlleles(genome, declarations.populationNames.back(), parameters.modelType);
    // A population the registry refuses would shift the distributions and
    // names of every later item onto the wrong population.
    if (!declaredCommunity.addNewPopulation(static_cast<int>(declarations.nsCount),
                                            static_cast<int>(declarations.ssCount), genome, size, motility,
                                            deathCoefficient, outflowCoefficient, productionRate, nsCapacity,
                                            ssCapacity, trophicName))
        throw ScriptStop("population " + declarations.populationNames.back() +
                             " cannot join the registry: its genes and strategies equal those of a population "
                             "declared before it",
                         header);
}

// Follows the same course as parsePopulationBlock, with the same demands on `index`, but a phage
// has only a size, a distribution, a name and genes, all of one type and held in one list.
void OrvProcessor3D::parsePhageBlock(std::size_t& index) {
    const std::size_t header = index - 1;
    double size = 15;
    std::vector<GeneticSpectrumVector> phageGenes;
    bool distributionSeen = false;
    // Phages and populations are counted together, so a phage declared after one population is
    // item 1.
    const std::size_t item = static_cast<std::size_t>(declaredCommunity.getPopulationCount());

    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        // Either closing phrase ends the block, in any letter case, and only the start of the line
        // is compared, so "end population" matches too.
        if (boost::algorithm::istarts_with(line, "end pop") || boost::algorithm::istarts_with(line, "end phage")) break;
        Instruction instruction = splitInstruction(line);
        if (isCellEntryLine(line, instruction.key, kPhageKeys)) {
            addCellEntryLine(line, declarations.populationDistributions, item, true);
            noteDistributionLine('P', item, index);
            distributionSeen = true;
        } else if (instruction.key == "SIZE") {
            size = requireSize(readDouble(requireValue(instruction)), "SIZE");
        } else if (instruction.key == "DISTRIBUTION") {
            declareItemDistribution(requireValue(instruction));
            noteDistributionLine('P', item, index);
            distributionSeen = true;
        } else if (instruction.key == "POP_NAME") {
            declarations.populationNames.push_back(readFileName(requireValue(instruction), "POP_NAME"));
            declarations.populationNameGiven = true;
        } else if (instruction.key == "GENE_V") {
            phageGenes.push_back(readGene(line, 4));
        }
    }

    finishItemNames(distributionSeen, item, "(PHAGE)");
    // An undersized phage adds nothing; the next header repeats its number.
    if (size < kMinPopulationSize) return;
    // Validity is tested apart from joining, so that a bad gene set and a repeated phage get
    // different messages.
    if (!PhagePolymorphPopulation::validPhageGenes(phageGenes))
        throw ScriptStop("phage " + declarations.populationNames.back() +
                             " cannot join the registry: its GENE_V lines give no valid set of phage genes",
                         header);
    if (!declaredCommunity.addPhagePopulation(phageGenes, size))
        throw ScriptStop("phage " + declarations.populationNames.back() +
                             " cannot join the registry: its genes equal those of a phage declared before it",
                         header);
}

// Remembers which script line gave an item its distribution. Populations and phages both pass 'P'
// because they share one numbering. An emplace does not overwrite, so when an item's cell entries
// span several lines the first one stays on record.
void OrvProcessor3D::noteDistributionLine(char kind, std::size_t item, std::size_t line) {
    declarations.distributionLines.emplace(std::make_pair(kind, item), line);
}

// Stores the value of a DISTRIBUTION line, trimmed and in upper case, as the next distribution
// text. It is appended without an item number, so it must be called while that item's block is
// being read.
void OrvProcessor3D::declareItemDistribution(const std::string& value) {
    const std::string text = upperTrimmed(value);
    // A value such as "(1,1)=2" is refused here, because cell entries need the "user_defined:"
    // form that addCellEntryLine builds.
    if (text.rfind('(', 0) == 0)
        throw ScriptStop("cell entries go on lines of their own, not after DISTRIBUTION =");
    if (isGradientText(text)) checkGradientText(text);
    declarations.populationDistributions.push_back(text);
}

// Closes an item after its block is read, so that it has a distribution and a name even if the
// block gave neither.
void OrvProcessor3D::finishItemNames(bool distributionSeen, std::size_t item, const char* suffix) {
    if (!distributionSeen) declarations.populationDistributions.emplace_back("HOMOGENEOUS");
    if (!declarations.populationNameGiven) {
        // Unnamed items are called after their number: P1, P2(PHAGE), ...
        std::string name = "P";
        // `item` counts from 0 and the names from 1: item 0 becomes "P1", and a phage as item 1
        // becomes "P2(PHAGE)".
        name += std::to_string(item + 1);
        name += suffix;
        declarations.populationNames.push_back(std::move(name));
    }
    // The flag is shared by all blocks; left set, it would keep the next unnamed item from getting
    // its default name.
    declarations.populationNameGiven = false;
}
