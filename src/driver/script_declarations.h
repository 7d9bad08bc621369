#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/distributions.h"
#include "space/substrates_set.h"

// What the declaration block of a script states, gathered line by line until
// "end declare" builds the model from it: the lattice's shape, the substrate
// set and how its pieces were declared, and how every substrate and
// population is spread over the cells.
struct ScriptDeclarations {
    int dimension = 3;
    int sizeX = 1, sizeY = 1, sizeZ = 1;
    // Volume of the whole lattice.
    float volume = 0;
    // The declared substrate counts. A count declared again after the set
    // was built changes these but not the set.
    uint64_t nsCount = 0, ssCount = 0;
    std::vector<float> nsConcentrations;
    std::vector<float> ssConcentrations;
    SubstratesSet substrateSet;
    // Bits of SubstrateFlag: which pieces of the substrate set were declared.
    int substrateFlags = 0;
    bool substratesBlockUsed = false;
    // One distribution text per substrate and per population, and the
    // gradients collected from them at initialisation.
    std::vector<std::string> nsDistributions;
    std::vector<std::string> ssDistributions;
    std::vector<std::string> populationDistributions;
    std::vector<GradientRecord> nsGradients;
    std::vector<GradientRecord> ssGradients;
    std::vector<GradientRecord> populationGradients;
    // Names of the declared populations, in registry order.
    std::vector<std::string> populationNames;
    bool populationNameGiven = false;
    // The script lines that declared what initialisation reads, so that a
    // mistake found there names its own line: the last DIMENSION line, and
    // per item ('N', 'S', 'P' and its position) the first line of its
    // distribution.
    std::optional<std::size_t> dimensionLine;
    std::map<std::pair<char, std::size_t>, std::size_t> distributionLines;
};
