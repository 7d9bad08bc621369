#pragma once

#include <string>
#include <vector>

class Community;
class Lattice3D;
class SubstratesSet;

// The parts of the running model the history reads when it records and
// writes: all live, read-only views, read at the moment of use. The
// iteration comes with every swap.
struct HistorySources {
    const Lattice3D& lattice;
    // The population registry.
    const Community& registry;
    // Names of the declared populations, in registry order.
    const std::vector<std::string>& populationNames;
    // Substrate counts and names, as declared.
    const SubstratesSet& substrates;
    // Volume of the whole lattice.
    const float& totalVolume;
};
