// Example trophic plug-in "MONOD": every N and S gene adds Monod-type growth,
// w * x / (x + K), with the half-saturation constant K = LIEBIG_K of the
// script, read from the running program. The new size is a * (1 + sum) - a * P * kDeath, and as with the
// built-in strategies a genotype under 10 organisms neither grows nor
// survives.

#include "microcosm/parameters.h"
#include "microcosm/plugin.h"

namespace {

class MonodIncreaser : public Increaser {
public:
    double increase(double amount, int nN, int nS, int, const std::vector<float>& alleles,
                    const std::vector<int>& substrateOf, const std::vector<double>& nsUptake,
                    const std::vector<double>& ssUptake, float kDeath, float,
                    double populationSize) override {
        if (!(amount >= 10.0)) return 0.0;
        const double halfSaturation = microcosmParameter("LIEBIG_K");
        double growth = 0.0;
        for (int i = 0; i < nN + nS; ++i) {
            const std::vector<double>& uptake = i < nN ? nsUptake : ssUptake;
            const double x = uptake[substrateOf[i]] / populationSize;
            growth += static_cast<double>(alleles[i]) * x / (x + halfSaturation);
        }
        const double result =
            amount * (1.0 + growth) - amount * populationSize * static_cast<double>(kDeath);
        return result >= 10.0 ? result : 0.0;
    }
};

} // namespace

extern "C" {

Increaser* IncreaserFactory() { return new MonodIncreaser(); }

std::string PluginName() { return "MONOD"; }

}
