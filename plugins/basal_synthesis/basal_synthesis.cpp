// Example synthesis plug-in "BASAL": a leaky producer. Whatever its P genes,
// the population releases every specific substrate of the cell at a basal
// rate of one thousandth of its CPROD per organism and step.

#include "microcosm/plugin.h"

namespace {

constexpr double BASAL_SHARE = 0.001;

class BasalSynthesis : public SynthesisStrategy {
public:
    void synthesize(_PolymorphPopulation& population) override {
        const double amount = population.getSize() * population.getProductionRate() * BASAL_SHARE;
        const int substrates = static_cast<int>(population.getSSTaken().size());
        for (int k = 0; k < substrates; ++k) population.setProduced(k, amount);
    }
};

} // namespace

extern "C" {

SynthesisStrategy* SynthesisStrategyFactory() { return new BasalSynthesis(); }

std::string PluginName() { return "BASAL"; }

}
