// One lattice step and its post-step on a 20 x 20 x 10 lattice holding three
// populations in every cell that move by flow, diffusion and motility towards
// a substrate gradient; argument 2 runs the spectra model, 1 the genotype
// model. The "allocations" counter is the number of heap allocations per
// step once the buffers of earlier steps are reused (a few remain while
// buffers still grow to their largest size).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/polymorph_population.h"
#include "space/cell_recorder.h"
#include "space/environment.h"
#include "space/lattice.h"

namespace {

std::atomic<long> allocations{0};

} // namespace

// Counting replacements of the global allocation functions; they pair with
// malloc and free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class NoRecorder : public CellRecorder {
public:
    void recordCell(uint64_t, uint64_t, uint64_t, const Environment&) override {}
    void recordSpectra(uint64_t, uint64_t, uint64_t, const Environment&) override {}
    void recordLatticeSpectra(const Lattice3D&, int) override {}
};

PopulationTraits traits(double motility) {
    PopulationTraits t;
    t.motility = motility;
    t.outflowCoefficient = 0.8f;
    t.trophicStrategyName = "SYMBIOTIC";
    t.nsCapacity = 10;
    t.ssCapacity = 10;
    return t;
}

// Population k eats nonspecific substrate k, carries two alleles per gene and
// a chemotaxis gene.
PopulationGenome genome(int k) {
    return PopulationGenome(0, 0, {GeneticSpectrumVector(k, {1.0f, 2.0f}, {0.6f, 0.4f}, 0, "n")},
                            {GeneticSpectrumVector(0, {0.5f, 1.5f}, {0.5f, 0.5f}, 1, "s")}, {}, {},
                            {GeneticSpectrumVector(0, {1.0f, 3.0f}, {0.7f, 0.3f}, 5, "ch")});
}

std::unique_ptr<Lattice3D> makeLattice(const ModelParameters& model) {
    constexpr uint64_t nx = 20, ny = 20, nz = 10;
    auto lattice = std::make_unique<Lattice3D>(nx, ny, nz, 3, model.modelType);
    std::vector<PopulationGenome> genomes{genome(0), genome(1), genome(2)};
    std::vector<double> motility{0.1, 0.2, 0.3};
    for (uint64_t x = 0; x < nx; ++x)
        for (uint64_t y = 0; y < ny; ++y)
            for (uint64_t z = 0; z < nz; ++z) {
                const float gradient = 1.0f + 0.1f * float(x + y + z);
                SubstratesSet substrates(3, {gradient, 2.0f / gradient, 1.0f}, 1, {1.0f}, 1e-3f);
                auto cell = std::make_unique<Environment>(model, substrates, 1e-3f);
                for (int k = 0; k < 3; ++k) {
                    PolymorphPopulation declared(model, 3, 1, 0, genomes[k], traits(motility[k]));
                    cell->getCommunity().addNewPopulation(genomes[k], 1e6 * (1 + k), declared);
                }
                lattice->setCell(x, y, z, std::move(cell));
            }
    return lattice;
}

void latticeStep(benchmark::State& state) {
    ModelParameters model;
    model.modelType = static_cast<int>(state.range(0));
    std::unique_ptr<Lattice3D> lattice = makeLattice(model);
    LatticeStepParameters parameters;
    parameters.flowX = 0.1f;
    parameters.flowY = -0.05f;
    parameters.diffusionRate = 0.05;
    parameters.nsInflow = {1, 1, 1};
    NoRecorder recorder;
    for (int warmUp = 0; warmUp < 20; ++warmUp) {
        lattice->latticeStep(parameters);
        lattice->postStep(recorder);
    }
    const long before = allocations.load();
    for (auto _ : state) {
        lattice->latticeStep(parameters);
        lattice->postStep(recorder);
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
    state.counters["per_cell"] = benchmark::Counter(double(state.iterations()) * double(lattice->cellCount()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(latticeStep)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
