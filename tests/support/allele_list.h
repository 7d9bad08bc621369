#pragma once

#include <span>
#include <vector>

// A gene's allele values or frequencies as a list, for comparing with the
// expected list of a test.
inline std::vector<float> listOf(std::span<const float> entries) { return {entries.begin(), entries.end()}; }
