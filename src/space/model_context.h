#pragma once

#include <string>

#include "core/cell_coordinates.h"
#include "population/horizontal_transfer.h"
#include "space/active_region.h"
#include "space/lattice.h"

class Community;
class Environment;

// Where the changes a command or a random event makes to the model are
// written down: "Iter <step>:\t<text>" in the run's events.
class EventSink {
public:
    virtual void recordEvent(const std::string& text) = 0;

protected:
    ~EventSink() = default;
};

// What a command or a random event may read and change: the registry, the
// lattice (null until the model is built), the active region, the lattice's
// dimension, the declared substrate counts, the current iteration, and the
// sink for its event. Built by the model's owner for each use; it holds no
// state of its own.
struct ModelContext {
    Community& registry;
    Lattice3D* lattice;
    const ActiveRegion& region;
    int dimension;
    SubstrateCounts counts;
    int step;
    EventSink& events;

    bool inRegion(const CellCoordinates& cell) const { return region.contains(cell); }
    // The lattice's cell at these coordinates; null before the lattice exists
    // or outside it.
    Environment* cellAt(const CellCoordinates& cell) const {
        return lattice ? lattice->getCell(cell[0], cell[1], cell[2]) : nullptr;
    }
    template <typename Visit>
    void forEachRegionCell(Visit&& visit) const {
        if (lattice) region.forEachCell(*lattice, visit);
    }
};
