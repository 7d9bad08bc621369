#pragma once

#include <string>

// The current time in UTC as ISO 8601 to the second ("2026-12-14T13:17:00Z"),
// as the run's manifest and its NetCDF file record it.
std::string utcTimestamp();
