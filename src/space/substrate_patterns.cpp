/*
 * Keeps the scripted substrate sources and adds their amounts to the concentrations of lattice
 * cells. A cycle stays at one cell, and whether it is active is worked out from the step alone, so
 * applying cycles changes nothing in this object. A wave carries its own position and counter, so
 * each applyWaves call both adds substrate and brings the wave nearer to its next move.
 */
#include "space/substrate_patterns.h"

#include <iostream>

#include "space/environment.h"
#include "space/lattice.h"

namespace {

// Moves a wave one cell along x according to its direction.
void moveWave(SubstrateWave& wave, uint64_t nx) {
    switch (wave.direction) {
    case SubstrateWave::REFLECTED_UP:
        // Adding 1 to the position, rather than subtracting 1 from the unsigned nx, keeps the
        // comparison right even for nx = 0.
        if (wave.cellX + 1 < nx) {
            ++wave.cellX;
        } else {
            // The wave turns and steps in the same move, so the end cell is not held twice in a
            // row: with nx = 3 it visits 0, 1, 2, 1, 0, 1.
            wave.direction = SubstrateWave::REFLECTED_DOWN;
            if (wave.cellX >= 1) --wave.cellX; // a lattice one cell long keeps the wave where it is
        }
        break;
    case SubstrateWave::REFLECTED_DOWN:
        if (wave.cellX >= 1) {
            --wave.cellX;
        } else {
            wave.direction = SubstrateWave::REFLECTED_UP;
            if (wave.cellX + 1 < nx) ++wave.cellX;
        }
        break;
    case SubstrateWave::PERIODIC:
        if (wave.cellX + 1 < nx) {
            ++wave.cellX;
        } else {
            // The restart is at the origin, not at x = 0: with origin 2 and nx = 5 the wave visits
            // 2, 3, 4, 2.
            wave.cellX = wave.originX;
            wave.cellY = wave.originY;
            wave.cellZ = wave.originZ;
        }
        break;
    default:
        break;
    }
}

void addTo(std::vector<float>& concentrations, int substrate, float amount) {
    // A substrate index outside the list is skipped silently. The sign is tested first because a
    // negative index would turn into a huge std::size_t.
    if (substrate >= 0 && static_cast<std::size_t>(substrate) < concentrations.size())
        concentrations[substrate] += amount;
}

} // namespace

bool SubstratePatterns::addPeriodicSubstrate(uint64_t x, uint64_t y, uint64_t z, const std::string& type,
                                             int startStep, int substrateNumber, float amount, int duration,
                                             int pause) {
    std::vector<PeriodicSubstrate>* list = type == "N" ? &nsCycles : type == "S" ? &ssCycles : nullptr;
    if (list == nullptr) {
        std::cerr << "Error in addPeriodicSubstrate method! Wrong sub_type: " << type << std::endl;
        return false;
    }
    // The number is stored counted from 0 and is not checked here; one that matches no substrate
    // has no effect when the pattern is applied.
    list->push_back({x, y, z, startStep, substrateNumber - 1, amount, duration, pause});
    return true;
}

bool SubstratePatterns::addSubstrateWave(uint64_t x, uint64_t y, uint64_t z, const std::string& type,
                                         int substrateNumber, float amount, int holdTime, int waveType) {
    std::vector<SubstrateWave>* list = type == "N" ? &nsWaves : type == "S" ? &ssWaves : nullptr;
    if (list == nullptr) {
        std::cerr << "Error in addSubstrateWave method! Wrong sub_type: " << type << std::endl;
        return false;
    }
    // The coordinates are given twice: first the current cell, then the origin a PERIODIC wave
    // returns to.
    list->push_back({x, y, z, x, y, z, substrateNumber - 1, amount, holdTime, 0, waveType});
    return true;
}

void SubstratePatterns::applyWaves(bool specific, Lattice3D& lattice) {
    for (SubstrateWave& wave : specific ? ssWaves : nsWaves) {
        // A wave outside the lattice adds nothing, yet its counter still runs and it still moves.
        if (Environment* cell = lattice.getCell(wave.cellX, wave.cellY, wave.cellZ)) {
            SubstratesSet& substrates = cell->getSubstrates();
            addTo(specific ? substrates.ssConcentration : substrates.nsConcentration, wave.substrate, wave.amount);
        }
        // The count is raised before the comparison, so a holdTime of 3 gives three applications
        // in a cell and a move right after the third.
        if (++wave.counter == wave.holdTime) {
            wave.counter = 0;
            moveWave(wave, lattice.getSizeX());
        }
    }
}

void SubstratePatterns::applyCycles(uint64_t x, uint64_t y, uint64_t z, int step, Lattice3D& lattice) const {
    Environment* cell = lattice.getCell(x, y, z);
    if (cell == nullptr) return;
    auto apply = [&](const std::vector<PeriodicSubstrate>& cycles, std::vector<float>& concentrations) {
        for (const PeriodicSubstrate& cycle : cycles) {
            if (cycle.cellX != x || cycle.cellY != y || cycle.cellZ != z) continue;
            // In 64 bits: a duration and a pause near the 32-bit limit add up beyond it.
            const int64_t period = int64_t(cycle.duration) + cycle.pause;
            // A period of 0 would divide by zero in the remainder below.
            if (period <= 0) continue;
            // With startStep 10, duration 2 and pause 3 the period is 5: steps 10 and 11 add the
            // amount, 12 to 14 do not, and 15 adds it again.
            if ((int64_t(step) - cycle.startStep) % period < cycle.duration)
                addTo(concentrations, cycle.substrate, cycle.amount);
        }
    };
    apply(nsCycles, cell->getSubstrates().nsConcentration);
    apply(ssCycles, cell->getSubstrates().ssConcentration);
}
