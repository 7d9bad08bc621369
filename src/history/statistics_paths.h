#pragma once

#include <cstdint>
#include <string>

// Names of the statistics files and directories. Cell coordinates are given
// 0-based and written 1-based.
namespace statistics_paths {

inline constexpr const char* kStatisticsDirectory = "statistics";
inline constexpr const char* kSpectraDirectory = "statistics/spectra";
inline constexpr const char* kGlobalSpectraDirectory = "statistics/global_spectra";
inline constexpr const char* kBiographyDirectory = "statistics/biography";
inline constexpr const char* kMonomorphPopulationDirectory = "statistics/monomorph_population";
inline constexpr const char* kCellConcentrationDirectory = "statistics/monomorph_concentration";
inline constexpr const char* kGlobalConcentrationDirectory = "statistics/global_monomorph_concentration";
inline constexpr const char* kPopSizeFile = "popSize.txt";
inline constexpr const char* kSubstrateDumpFile = "dump.substr.txt";
inline constexpr const char* kEventsFile = "events.txt";
inline constexpr const char* kPopCodesFile = "popCodes.txt";
// Every cell of every recorded step, in NetCDF output.
inline constexpr const char* kRunNetcdfFile = "run.nc";

// "X.Y.Z" with 1-based coordinates.
std::string cellLabel(uint64_t x, uint64_t y, uint64_t z);
// "statistics/X.Y.Z_popSize.txt"
std::string cellPopSizePath(uint64_t x, uint64_t y, uint64_t z);
// "statistics/X.Y.Z_dump.substr.txt"
std::string cellSubstrateDumpPath(uint64_t x, uint64_t y, uint64_t z);

} // namespace statistics_paths
