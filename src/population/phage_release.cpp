/*
 * Turns one phage release request into a one-gene phage population, stored in both the registry
 * and the target cell, and into the text reported for the event.
 */
#include "population/phage_release.h"

#include <iostream>
#include <sstream>
#include <vector>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/genetic_spectrum.h"
#include "population/population_genome.h"

namespace {

constexpr int kPhageGeneType = 4;

} // namespace

std::optional<std::string> addPhage(const PhageRelease& release, Community& registry, Community& cell) {
    // Checked first, because the gene number below is derived from the type.
    if (release.type < 1 || release.type > PopulationGenome::MAX_GENE_NUMBER + 1) {
        std::cerr << "Warning! Phage type " << release.type << " in the ADD_PHAGE instruction: types run from 1 to "
                  << PopulationGenome::MAX_GENE_NUMBER + 1 << " (nothing added)" << std::endl;
        return std::nullopt;
    }
    std::ostringstream text;
    text << "Cell: " << describeCell(release.cell) << "; " << "Virus " << release.type;
    // The gene number is the type minus 1, so type 1 becomes gene 0. The gene takes the label as
    // it stands here, before the size is appended.
    const std::vector<GeneticSpectrumVector> genes{
        GeneticSpectrumVector(release.type - 1, release.virulence, kPhageGeneType, text.str())};
    if (release.size >= kMinPopulationSize) {
        registry.addPhagePopulation(genes, release.size);
        cell.addPhagePopulation(genes, release.size);
    }
    text << " of size " << release.size << " added\n";
    return text.str();
}
