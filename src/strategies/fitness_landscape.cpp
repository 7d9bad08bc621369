/*
 * Evaluates a landscape made of phases, each the larger of two cones cut off outside a disc, and
 * prints it as a text grid. The constructor works out one squared disc radius per phase, so a
 * phase index addresses both lists alike. Callers pick a phase with phaseAt and pass its index to
 * value, which does not check its bounds.
 */
#include "strategies/fitness_landscape.h"

#include <cmath>
#include <ostream>
#include <utility>

namespace {

// Points closer than this to the disc edge count as outside; the same margin
// is used for the centre, the zone and the grid end.
constexpr double MARGIN = 0.0001;
constexpr double VIEW_STEP = 0.2;

float distance(float x, float y, float fromX, float fromY) {
    const float dx = x - fromX;
    const float dy = y - fromY;
    return std::sqrt(dx * dx + dy * dy);
}

// The next grid coordinate; the sum is formed in double and kept as float.
float nextGridCoordinate(float coordinate) {
    return static_cast<float>(static_cast<double>(coordinate) + VIEW_STEP);
}

} // namespace

FitnessLandscape::FitnessLandscape(std::vector<FitnessPhase> phases, float alleleMin, float alleleMax)
    : phases_(std::move(phases)),
      alleleMin_(alleleMin),
      alleleMax_(alleleMax),
      centre_((alleleMin + alleleMax) * 0.5f) {
    discRadius2_.reserve(phases_.size());
    for (const FitnessPhase& phase : phases_) {
        const double radius = static_cast<double>((alleleMax_ - alleleMin_) * 0.5f - phase.rimWidth);
        discRadius2_.push_back(radius * radius);
    }
}

PhaseChoice FitnessLandscape::phaseAt(int64_t counter) const {
    const int last = lastPhase();
    // With phases starting at 0, 100 and 200, counter 100 is not below 100 but is below 200,
    // giving {1, true}; counter 250 fails both tests and gives {2, false}.
    for (int i = 0; i < last; ++i) {
        if (counter < phases_[i + 1].generation) return {i, true};
    }
    return {last, false};
}

double FitnessLandscape::value(int phase, float x, float y, double& centreDistance2) const {
    const FitnessPhase& p = phases_[phase];
    const double peak = static_cast<double>(p.peakHeight - distance(x, y, p.peakX, p.peakY) * p.peakSlope);
    const double rise = static_cast<double>(distance(x, y, p.riseX, p.riseY) * p.riseFactor);
    double v = peak > rise ? peak : rise;

    const double dx = static_cast<double>(x) - static_cast<double>(centre_);
    const double dy = static_cast<double>(y) - static_cast<double>(centre_);
    centreDistance2 = dx * dx + dy * dy;
    // The squared distance is already stored for the caller, so it stays the true one even where
    // the cone height is replaced.
    if (centreDistance2 + MARGIN >= discRadius2_[phase]) v = static_cast<double>(p.outsideValue);
    return v;
}

void FitnessLandscape::writeView(std::ostream& out, int phase) const {
    const double end = static_cast<double>(alleleMax_) + MARGIN;
    double centreDistance2 = 0.0;
    for (float x = 1.0f; static_cast<double>(x) <= end; x = nextGridCoordinate(x)) {
        for (float y = 1.0f; static_cast<double>(y) <= end; y = nextGridCoordinate(y)) {
            out << value(phase, x, y, centreDistance2) << '\t';
        }
        out << '\n';
    }
}

double FitnessLandscape::viewPointsPerAxis() const {
    // For an alleleMax of 2 the span is 1.0001, which holds five steps of 0.2; with the starting
    // point that makes 6 coordinates, 1.0 to 2.0.
    const double span = static_cast<double>(alleleMax_) + MARGIN - 1.0;
    return span < 0.0 ? 0.0 : std::floor(span / VIEW_STEP) + 1.0;
}
