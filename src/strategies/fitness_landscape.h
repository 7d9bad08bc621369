#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

// One phase of a fitness landscape: from the growth counter `generation` on,
// the landscape over the first two S alleles is the larger of two cones,
// flattened to `outsideValue` outside a disc around the centre of the allele
// range.
struct FitnessPhase {
    int64_t generation = 0;
    float peakHeight = 0;  // apex height of the peak cone
    float peakSlope = 0;   // fall of the peak cone per unit of distance
    float peakX = 0;
    float peakY = 0;
    float riseFactor = 0;  // rise of the second cone per unit of distance
    float riseX = 0;
    float riseY = 0;
    float outsideValue = 0;
    float rimWidth = 0;    // the disc radius is half the allele range minus this
};

// The phase in force at a growth counter. `begins` is false when the phase was
// taken as the last one because no later phase starts after the counter.
struct PhaseChoice {
    int index;
    bool begins;
};

// The phases of one population's landscape and the allele range they live on.
// Cone distances are single precision, the comparison with the disc is double
// precision, as the files were designed for.
class FitnessLandscape {
public:
    // phases must not be empty; they are expected in ascending generations.
    FitnessLandscape(std::vector<FitnessPhase> phases, float alleleMin, float alleleMax);

    const std::vector<FitnessPhase>& phases() const { return phases_; }
    int lastPhase() const { return static_cast<int>(phases_.size()) - 1; }
    float alleleMin() const { return alleleMin_; }
    float alleleMax() const { return alleleMax_; }
    // Squared radius of the inner disc of a phase.
    double discRadius2(int phase) const { return discRadius2_[phase]; }

    // The first phase whose successor starts after the counter; the first phase
    // applies from the start whatever its own generation.
    PhaseChoice phaseAt(int64_t counter) const;

    // Landscape value of a phase at (x, y); centreDistance2 receives the
    // squared distance of the point from the centre of the allele range.
    double value(int phase, float x, float y, double& centreDistance2) const;

    // Writes the phase as a grid with step 0.2 from 1.0 up to alleleMax on both
    // axes: one row per first allele, one tab-terminated column per second.
    void writeView(std::ostream& out, int phase) const;
    // About how many rows (and columns) writeView() writes.
    double viewPointsPerAxis() const;

private:
    std::vector<FitnessPhase> phases_;
    std::vector<double> discRadius2_;
    float alleleMin_;
    float alleleMax_;
    float centre_;
};
