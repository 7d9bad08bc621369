#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Lattice3D;

// A cell that receives a fixed amount of one substrate during the first
// `duration` steps of every `duration` + `pause` steps, counted from the step
// the pattern was created at.
struct PeriodicSubstrate {
    uint64_t cellX = 0, cellY = 0, cellZ = 0;
    int startStep = 0;
    int substrate = 0; // counted from 0
    float amount = 0;
    int duration = 0;
    int pause = 0;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cellX, cellY, cellZ, startStep, substrate, amount, duration, pause);
    }
};

// A source of one substrate that adds its amount to the cell it is in and
// moves one cell along x after every `holdTime` applications.
struct SubstrateWave {
    static constexpr int REFLECTED_UP = 1;    // bounces between the faces, now towards +x
    static constexpr int REFLECTED_DOWN = -1; // bounces between the faces, now towards -x
    static constexpr int PERIODIC = 2;        // runs towards +x and restarts at its origin

    uint64_t cellX = 0, cellY = 0, cellZ = 0;
    uint64_t originX = 0, originY = 0, originZ = 0;
    int substrate = 0; // counted from 0
    float amount = 0;
    int holdTime = 0;
    int counter = 0;
    int direction = REFLECTED_UP;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(cellX, cellY, cellZ, originX, originY, originZ, substrate, amount, holdTime, counter, direction);
    }
};

// The scripted substrate patterns of the lattice, in creation order per kind.
class SubstratePatterns {
public:
    // Type "N" or "S" selects the kind; the substrate number counts from 1.
    // Any other type is reported and nothing is added. Returns whether the
    // pattern was added.
    bool addPeriodicSubstrate(uint64_t x, uint64_t y, uint64_t z, const std::string& type, int startStep,
                              int substrateNumber, float amount, int duration, int pause);
    // waveType is SubstrateWave::REFLECTED_UP or SubstrateWave::PERIODIC.
    bool addSubstrateWave(uint64_t x, uint64_t y, uint64_t z, const std::string& type, int substrateNumber,
                          float amount, int holdTime, int waveType);

    // One application of every wave of one kind: add to the wave's cell, then
    // count and perhaps move.
    void applyWaves(bool specific, Lattice3D& lattice);
    // One application of every periodic substrate located in the cell, at
    // iteration `step`.
    void applyCycles(uint64_t x, uint64_t y, uint64_t z, int step, Lattice3D& lattice) const;

    bool hasCycles() const { return !nsCycles.empty() || !ssCycles.empty(); }

    std::vector<PeriodicSubstrate> nsCycles;
    std::vector<PeriodicSubstrate> ssCycles;
    std::vector<SubstrateWave> nsWaves;
    std::vector<SubstrateWave> ssWaves;

    template <class Archive>
    void serialize(Archive& archive) {
        archive(nsCycles, ssCycles, nsWaves, ssWaves);
    }
};
