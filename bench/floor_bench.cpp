// The arithmetic floor of one iteration of the middle benchmark model
// (bench/models/cells_20x20x10.txt: 4000 cells, three populations, three
// substrates, flow, diffusion and chemotaxis, spectra model): the float
// operations an iteration cannot do without, on flat arrays, with no
// bookkeeping at all. What a real iteration costs divided by this says how
// far the program is from its floor.
//
// Per cell and iteration it does:
//   growth       one trophic strategy call (a saturating uptake per N gene,
//                the smallest of them, an S factor) for every allele
//                combination of every population, weighted by its frequency
//                (18 + 18 + 1 combinations)
//   substrates   flow in from the upwind faces and diffusion to and from the
//                six neighbours, for each of the three substrates
//   organisms    the same for every population, plus the attractant scores
//                of the six neighbours and the chemotaxis shares
//   merges       every allele of every gene updated from the records of the
//                organisms that arrived (one per upwind face and per
//                neighbour), and renormalised
//
// The counter "us_per_cell_iteration" is the wall time per cell-iteration in
// microseconds, "cpu_us_per_cell_iteration" the processor time.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

constexpr int kX = 20, kY = 20, kZ = 10;
constexpr int kCells = kX * kY * kZ;
constexpr int kSubstrates = 3;
constexpr int kPopulations = 3;
constexpr int kNeighbours = 6;
// Arrival records per population and cell: three upwind faces and six
// diffusion neighbours.
constexpr int kRecords = 3 + kNeighbours;
// Genes of each population and alleles of each gene, as in the model:
// consumers N 3, 3; S 2; CH 1, 1; producer N 1, P 1, CH 1, 1.
constexpr std::array<std::array<int, 5>, kPopulations> kAlleles{{{3, 3, 2, 1, 1}, {3, 3, 2, 1, 1}, {1, 1, 1, 1, 0}}};
constexpr int kMaxAlleles = 3;
constexpr int kGenes = 5;

int neighbour(int cell, int direction) {
    const int x = cell / (kY * kZ), y = cell / kZ % kY, z = cell % kZ;
    const int dx[] = {-1, 1, 0, 0, 0, 0}, dy[] = {0, 0, -1, 1, 0, 0}, dz[] = {0, 0, 0, 0, -1, 1};
    const int nx = x + dx[direction], ny = y + dy[direction], nz = z + dz[direction];
    if (nx < 0 || ny < 0 || nz < 0 || nx >= kX || ny >= kY || nz >= kZ) return -1;
    return (nx * kY + ny) * kZ + nz;
}

struct FlatModel {
    std::vector<float> concentration = std::vector<float>(kCells * kSubstrates, 1.0f);
    std::vector<float> concentrationDelta = std::vector<float>(kCells * kSubstrates, 0.0f);
    std::vector<double> size = std::vector<double>(kCells * kPopulations, 1e8);
    std::vector<double> sizeDelta = std::vector<double>(kCells * kPopulations, 0.0);
    std::vector<float> alleleValue = std::vector<float>(kCells * kPopulations * kGenes * kMaxAlleles, 1.0f);
    std::vector<float> alleleFrequency =
        std::vector<float>(kCells * kPopulations * kGenes * kMaxAlleles, 1.0f / kMaxAlleles);
    std::vector<double> recordAmount = std::vector<double>(kCells * kPopulations * kRecords, 1e6);
    std::vector<int> neighbours = std::vector<int>(kCells * kNeighbours);

    FlatModel() {
        for (int c = 0; c < kCells; ++c)
            for (int d = 0; d < kNeighbours; ++d) neighbours[c * kNeighbours + d] = neighbour(c, d);
    }

    std::size_t allele(int cell, int population, int gene, int k) const {
        return ((std::size_t(cell) * kPopulations + population) * kGenes + gene) * kMaxAlleles + k;
    }

    // Growth: one strategy call per allele combination of the N and S genes.
    double grow(int cell) {
        double grown = 0;
        const float* c = &concentration[std::size_t(cell) * kSubstrates];
        for (int p = 0; p < kPopulations; ++p) {
            const auto& counts = kAlleles[p];
            for (int a = 0; a < counts[0]; ++a)
                for (int b = 0; b < counts[1]; ++b)
                    for (int s = 0; s < counts[2]; ++s) {
                        const float va = alleleValue[allele(cell, p, 0, a)], vb = alleleValue[allele(cell, p, 1, b)];
                        const float vs = alleleValue[allele(cell, p, 2, s)];
                        const double ua = double(va) * c[0] / (0.5 + c[0]);
                        const double ub = double(vb) * c[1] / (0.5 + c[1]);
                        const double rate = std::min(ua, ub) * (1 + double(vs) * c[2] / (0.1 + c[2]));
                        const double weight = double(alleleFrequency[allele(cell, p, 0, a)]) *
                                              alleleFrequency[allele(cell, p, 1, b)] *
                                              alleleFrequency[allele(cell, p, 2, s)];
                        grown += rate * weight * size[std::size_t(cell) * kPopulations + p];
                    }
        }
        return grown;
    }

    // Substrates and organisms carried by the flow from the upwind faces and
    // by diffusion, and the motile organisms' shares.
    void transport(int cell) {
        const int* around = &neighbours[std::size_t(cell) * kNeighbours];
        for (int s = 0; s < kSubstrates; ++s) {
            const float own = concentration[std::size_t(cell) * kSubstrates + s];
            float delta = -own * (0.08f + 6 * 0.01f);
            for (int d = 0; d < kNeighbours; ++d) {
                if (around[d] < 0) continue;
                const float other = concentration[std::size_t(around[d]) * kSubstrates + s];
                delta += other * 0.01f + (d % 2 == 0 ? other * 0.03f : 0.0f);
            }
            concentrationDelta[std::size_t(cell) * kSubstrates + s] = delta;
        }
        for (int p = 0; p < kPopulations; ++p) {
            const double own = size[std::size_t(cell) * kPopulations + p];
            double delta = -own * 0.5 * (0.08 + 6 * 0.01);
            std::array<double, kNeighbours> scores{};
            double total = 0;
            for (int d = 0; d < kNeighbours; ++d) {
                if (around[d] < 0) continue;
                const double other = size[std::size_t(around[d]) * kPopulations + p];
                delta += other * 0.5 * (0.01 + (d % 2 == 0 ? 0.03 : 0.0));
                const float* c = &concentration[std::size_t(around[d]) * kSubstrates];
                scores[d] = double(c[0] + c[1] + c[2]);
                total += scores[d];
            }
            for (int d = 0; d < kNeighbours; ++d) delta -= total > 0 ? scores[d] / total * 0.2 * own * 0.5 : 0.0;
            sizeDelta[std::size_t(cell) * kPopulations + p] = delta;
        }
    }

    // Every allele's share from the organisms that arrived, renormalised.
    void merge(int cell) {
        for (int p = 0; p < kPopulations; ++p) {
            const double before = size[std::size_t(cell) * kPopulations + p];
            const double* amounts = &recordAmount[(std::size_t(cell) * kPopulations + p) * kRecords];
            double arrived = 0;
            for (int r = 0; r < kRecords; ++r) arrived += amounts[r];
            const double after = before + arrived;
            for (int g = 0; g < kGenes; ++g) {
                const int count = kAlleles[p][g];
                if (count < 2) continue;
                float sum = 0;
                for (int k = 0; k < count; ++k) {
                    float& f = alleleFrequency[allele(cell, p, g, k)];
                    double in = 0;
                    for (int r = 0; r < kRecords; ++r) {
                        const int from = neighbours[std::size_t(cell) * kNeighbours + r % kNeighbours];
                        const float source = from < 0 ? f : alleleFrequency[allele(from, p, g, k)];
                        in += double(source) * amounts[r];
                    }
                    f = static_cast<float>((in + f * before) / after);
                    sum += f;
                }
                for (int k = 0; k < count; ++k) alleleFrequency[allele(cell, p, g, k)] /= sum;
            }
        }
    }
};

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void floorIteration(benchmark::State& state) {
    FlatModel model;
    double sink = 0;
    const double cpuStart = cpuSeconds();
    for (auto _ : state) {
        for (int c = 0; c < kCells; ++c) sink += model.grow(c);
        for (int c = 0; c < kCells; ++c) model.transport(c);
        for (int c = 0; c < kCells; ++c) model.merge(c);
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    const double cellIterations = double(state.iterations()) * kCells;
    state.counters["us_per_cell_iteration"] =
        benchmark::Counter(cellIterations * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu_us_per_cell_iteration"] = (cpuSeconds() - cpuStart) * 1e6 / cellIterations;
}

} // namespace

BENCHMARK(floorIteration)->Unit(benchmark::kMillisecond);
