/*
 * Builds the per-cell file names by joining the statistics directory, a 1-based cell label and a
 * fixed suffix, so cell (0, 0, 2) gives "statistics/1.1.3_popSize.txt".
 */
#include "history/statistics_paths.h"

namespace statistics_paths {

std::string cellLabel(uint64_t x, uint64_t y, uint64_t z) {
    return std::to_string(x + 1) + "." + std::to_string(y + 1) + "." + std::to_string(z + 1);
}

std::string cellPopSizePath(uint64_t x, uint64_t y, uint64_t z) {
    return std::string(kStatisticsDirectory) + "/" + cellLabel(x, y, z) + "_popSize.txt";
}

std::string cellSubstrateDumpPath(uint64_t x, uint64_t y, uint64_t z) {
    return std::string(kStatisticsDirectory) + "/" + cellLabel(x, y, z) + "_dump.substr.txt";
}

} // namespace statistics_paths
