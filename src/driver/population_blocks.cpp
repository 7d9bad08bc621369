#include "driver/orv_processor.h"

#include "driver/gene_line.h"
#include "core/instruction.h"
#include "core/script_stop.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"
#include "population/allele_combinations.h"
#include "population/genetic_spectrum.h"
#include "population/population_genome.h"
#include "strategies/registry_index_lookup.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <array>
#include <cstdio>
#include <iostream>

namespace {

// Gene numbers count from 1 in scripts; a genome holds at most 31 genes of a group.
constexpr int kMaxGeneNumber = 31;

struct GeneKind {
    const char* key;
    int type;
    int group; // position in the block's gene lists: N, S, P, I, CH
};

constexpr std::array<GeneKind, 5> kPopulationGenes{{
    {"GENE_N", 0, 0}, {"GENE_S", 1, 1}, {"GENE_P", 2, 2}, {"GENE_I", 3, 3}, {"GENE_CH", 5, 4}}};

// A whole number written without exponent and separators, however large.
std::string wholeNumberText(double value) {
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
    if (combinations > limit)
        throw ScriptStop("population " + name + " has " + wholeNumberText(combinations) +
                         " allele combinations; the growth step can go through at most " + wholeNumberText(limit));
}

std::string upperTrimmed(const std::string& text) {
    return boost::algorithm::trim_copy(boost::algorithm::to_upper_copy(text));
}

} // namespace

void OrvProcessor3D::addCellEntryLine(const std::string& line, std::vector<std::string>& distributions,
                                      std::size_t position) {
    std::string entry = boost::algorithm::trim_copy(line);
    // Cell-entry lines may follow the word "distribution" written in lower case.
    entry.erase(0, entry.find_first_not_of("distrbuon"));
    if (distributions.size() == position)
        distributions.push_back("user_defined:" + entry);
    else if (position < distributions.size())
        distributions[position] += ";" + entry;
}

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
            type == 0 ? declarations.substrateSet.nsNames : declarations.substrateSet.ssNames;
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
    if (n < 1 || n > kMaxGeneNumber)
        throw ScriptStop("gene number " + std::to_string(n) + " lies outside 1 to " + std::to_string(kMaxGeneNumber));
    return GeneticSpectrumVector(n - 1, gene.values, gene.frequencies, type, name);
}

void OrvProcessor3D::parsePopulationBlock(std::size_t& index) {
    double size = 15;
    float motility = 0, deathCoefficient = 0, outflowCoefficient = 1;
    float productionRate = 10000000, nsCapacity = 50000000, ssCapacity = 500000;
    std::string trophicName, synthesisName;
    std::array<PopulationGenome::GeneList, 5> genes;
    bool distributionSeen = false;
    const std::size_t item = static_cast<std::size_t>(declaredCommunity.getPopulationCount());

    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        if (boost::algorithm::istarts_with(line, "end pop")) break;
        if (boost::algorithm::trim_copy(line).find('(') != std::string::npos) {
            addCellEntryLine(line, declarations.populationDistributions, item);
            distributionSeen = true;
        }
        Instruction instruction = splitInstruction(line);
        const std::string& key = instruction.key;
        if (key == "SIZE") {
            size = readDouble(requireValue(instruction));
        } else if (key == "DISTRIBUTION") {
            declareItemDistribution(requireValue(instruction));
            distributionSeen = true;
        } else if (key == "POP_NAME") {
            declarations.populationNames.push_back(boost::algorithm::trim_copy(requireValue(instruction)));
            declarations.populationNameGiven = true;
        } else if (key == "K_DEATH") {
            deathCoefficient = readFloat(requireValue(instruction)) *
                               static_cast<float>(int64_t(declarations.sizeX) * int64_t(declarations.sizeY) *
                                                  int64_t(declarations.sizeZ));
        } else if (key == "K_FLOW") {
            outflowCoefficient = readFloat(requireValue(instruction));
            if (outflowCoefficient > 1 || outflowCoefficient < 0) std::cerr << "K_FLOW should lie in [0.0, 1.0]\n";
        } else if (key == "MOTILITY") {
            motility = readFloat(requireValue(instruction));
            if (motility > 1 || motility < 0) std::cerr << "MOTILITY should lie in [0.0, 1.0]\n";
        } else if (key == "INCREASER") {
            trophicName = upperTrimmed(requireValue(instruction));
        } else if (key == "SYNTHESIZER") {
            synthesisName = upperTrimmed(requireValue(instruction));
        } else if (key == "CPROD") {
            productionRate = readFloat(requireValue(instruction));
        } else if (key == "CCONS_NSP") {
            nsCapacity = readFloat(requireValue(instruction));
        } else if (key == "CCONS_SP") {
            ssCapacity = readFloat(requireValue(instruction));
        } else {
            for (const GeneKind& kind : kPopulationGenes)
                if (key == kind.key) genes[kind.group].push_back(readGene(line, kind.type));
        }
    }

    finishItemNames(distributionSeen, item, "");
    // Without INCREASER the population uses the symbiotic strategy: its
    // identifier says so, and so must the strategy that grows it.
    if (trophicName.empty()) trophicName = "SYMBIOTIC";
    PopulationGenome genome(trophicName, synthesisName, genes[0], genes[1], genes[2], genes[3], genes[4],
                            registryIndexLookup());
    requireEnumerableAlleles(genome, declarations.populationNames.back(), parameters.modelType);
    declaredCommunity.addNewPopulation(static_cast<int>(declarations.nsCount), static_cast<int>(declarations.ssCount),
                                       genome, size, motility, deathCoefficient, outflowCoefficient, productionRate,
                                       nsCapacity, ssCapacity, trophicName);
}

void OrvProcessor3D::parsePhageBlock(std::size_t& index) {
    double size = 15;
    std::vector<GeneticSpectrumVector> phageGenes;
    bool distributionSeen = false;
    const std::size_t item = static_cast<std::size_t>(declaredCommunity.getPopulationCount());

    for (; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (isComment(line)) continue;
        if (boost::algorithm::istarts_with(line, "end pop") || boost::algorithm::istarts_with(line, "end phage")) break;
        if (boost::algorithm::trim_copy(line).find('(') != std::string::npos) {
            addCellEntryLine(line, declarations.populationDistributions, item);
            distributionSeen = true;
        }
        Instruction instruction = splitInstruction(line);
        if (instruction.key == "SIZE") {
            size = readDouble(requireValue(instruction));
        } else if (instruction.key == "DISTRIBUTION") {
            declareItemDistribution(requireValue(instruction));
            distributionSeen = true;
        } else if (instruction.key == "POP_NAME") {
            declarations.populationNames.push_back(boost::algorithm::trim_copy(requireValue(instruction)));
            declarations.populationNameGiven = true;
        } else if (instruction.key == "GENE_V") {
            phageGenes.push_back(readGene(line, 4));
        }
    }

    finishItemNames(distributionSeen, item, "(PHAGE)");
    if (size >= kMinPopulationSize) declaredCommunity.addPhagePopulation(phageGenes, size);
}

void OrvProcessor3D::declareItemDistribution(const std::string& value) {
    // A gradient written with parentheses would also read as a cell-entry line
    // and give the item two distributions, shifting every later item.
    if (value.find('(') != std::string::npos)
        throw ScriptStop("a DISTRIBUTION inside a population or phage block is written without parentheses "
                         "(for example GRAD: 0.1, 0, 0); cell entries go on lines of their own");
    declarations.populationDistributions.push_back(upperTrimmed(value));
}

void OrvProcessor3D::finishItemNames(bool distributionSeen, std::size_t item, const char* suffix) {
    if (!distributionSeen) declarations.populationDistributions.emplace_back("HOMOGENEOUS");
    if (!declarations.populationNameGiven) {
        // Unnamed items are called after their number: P1, P2(PHAGE), ...
        std::string name = "P";
        name += std::to_string(item + 1);
        name += suffix;
        declarations.populationNames.push_back(std::move(name));
    }
    declarations.populationNameGiven = false;
}
