/*
 * Picks the thread count by starting from the affinity mask and letting each variable that parses
 * overwrite it, so the last one read wins. The system is queried in one function only, which
 * leaves the choice itself to work on plain values.
 */
#include "driver/thread_count.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>

std::optional<int> parseThreadCount(const std::string& text, bool firstOfList) {
    const std::string number = firstOfList ? text.substr(0, text.find(',')) : text;
    int value = 0;
    const char* end = number.data() + number.size();
    auto [stop, error] = std::from_chars(number.data(), end, value);
    // from_chars is content with a leading number, so the stop position must be compared too: "4x"
    // stops at the x and is refused.
    if (number.empty() || error != std::errc() || stop != end || value < 1) return std::nullopt;
    return value;
}

int chooseThreadCount(int affinityProcessors, const char* slurmCpusPerTask, const char* ompNumThreads) {
    int count = affinityProcessors > 0 ? affinityProcessors : 1;
    if (slurmCpusPerTask != nullptr)
        if (std::optional<int> slurm = parseThreadCount(slurmCpusPerTask)) count = *slurm;
    if (ompNumThreads != nullptr)
        if (std::optional<int> omp = parseThreadCount(ompNumThreads, true)) count = *omp;
    return count;
}

int defaultThreadCount() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    const int processors = sched_getaffinity(0, sizeof(mask), &mask) == 0 ? CPU_COUNT(&mask) : 1;
    return chooseThreadCount(processors, std::getenv("SLURM_CPUS_PER_TASK"), std::getenv("OMP_NUM_THREADS"));
}
