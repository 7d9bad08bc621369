// A plug-in for the loader's tests, complete or broken as its build asks:
//   PROBE_NAME="X"      exports PluginName reporting X
//   PROBE_FACTORIES     exports both factories
//   PROBE_NULL_OBJECTS  the factories make no object
// The probe increaser triples the amount; the probe synthesis strategy sets
// 42 molecules of specific substrate 0.

#include "microcosm/plugin.h"

namespace {

class ProbeIncreaser : public Increaser {
public:
    double increase(double amount, int, int, int, const std::vector<float>&, const std::vector<int>&,
                    const std::vector<double>&, const std::vector<double>&, float, float, double) override {
        return 3.0 * amount;
    }
};

class ProbeSynthesis : public SynthesisStrategy {
public:
    void synthesize(_PolymorphPopulation& population) override { population.setProduced(0, 42.0); }
};

} // namespace

extern "C" {

#ifdef PROBE_FACTORIES
#ifdef PROBE_NULL_OBJECTS
Increaser* IncreaserFactory() { return nullptr; }
SynthesisStrategy* SynthesisStrategyFactory() { return nullptr; }
#else
Increaser* IncreaserFactory() { return new ProbeIncreaser(); }
SynthesisStrategy* SynthesisStrategyFactory() { return new ProbeSynthesis(); }
#endif
#endif

#ifdef PROBE_NAME
std::string PluginName() { return PROBE_NAME; }
#endif

}
