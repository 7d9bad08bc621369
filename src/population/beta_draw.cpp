#include "population/beta_draw.h"

#include <cmath>

#include "core/random_generator.h"

namespace {

// A uniform value in [0, 1) on a grid of 1e-4.
float drawUnitFraction() { return static_cast<float>(RandomGenerator::draw() % 10000) / 10000.0f; }

} // namespace

float drawBeta(float mean, float dispersion, float low, float high) {
    if (low == high) return low;
    if (!(dispersion > 0)) return mean;
    const float e = (mean - low) / (high - low);
    if (!(e > 0 && e < 1)) {
        // Degenerate shape: the spread formula below would divide 0 by 0 or
        // give negative exponents, which never ends the rejection loop.
        if (low < high) {
            if (mean < low) return low;
            if (mean > high) return high;
        }
        return mean;
    }
    float v = e * dispersion;
    const float w = (1 - e) * e;
    if (v >= w) v = w * 0.9f;
    const float s = w / v - 1;
    const float alpha = s * e;
    const float beta = s - s * e;
    const float alphaPower = 1 / alpha;
    const float betaPower = 1 / beta;
    float a = 0;
    float b = 0;
    do {
        a = std::pow(drawUnitFraction(), alphaPower);
        b = std::pow(drawUnitFraction(), betaPower);
        // Both powers can underflow to 0 for small shapes; 0/0 is no value.
    } while (a + b > 1 || a + b == 0);
    const float x = a / (a + b);
    return x * (high - low) + low;
}
