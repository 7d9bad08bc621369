#pragma once

#include <functional>
#include <string>

// How a genome turns strategy names into the registry positions it keeps in
// its identifier. The run wires in the trophic and synthesis registries; tests
// pass their own tables. Each function returns -1 for an unknown name (and
// reports it itself). A function left empty counts every name as unknown.
struct StrategyIndexLookup {
    std::function<int(const std::string&)> trophicIndex;
    std::function<int(const std::string&)> synthesisIndex;
};
