#pragma once

#include <string>
#include <vector>

class Community;
class Lattice3D;
class SubstratesSet;

// The parts of the running model the history reads when it records and
// writes: all live references, read at the moment of use.
struct HistorySources {
    const Lattice3D& lattice;
    // The population registry; the concentration tables keep their refresh
    // marks in its populations.
    Community& registry;
    // The iteration counter: 1 after initialisation, +1 after every iteration.
    const int& stepCounter;
    // Names of the declared populations, in registry order.
    const std::vector<std::string>& populationNames;
    // Substrate counts and names, as declared.
    const SubstratesSet& substrates;
    // Volume of the whole lattice.
    const float& totalVolume;
};
