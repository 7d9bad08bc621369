#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the history writes what the cells held: one pair of text files per
// cell and one biography per substrate and population (a column per cell),
// or every cell of every recorded step in one NetCDF file ("run.nc"). The
// lattice-wide tables, the events, the codes and the genotype tables of the
// monomorph model are text in both.
enum class OutputFormat { Text, NetCdf };

// What a self-describing output file says about the run that wrote it.
struct RunDescription {
    std::string version;
    int modelType = 2;
    std::optional<uint64_t> seed;
    std::vector<std::string> overrides;
    // The script as it was read, before the overrides.
    std::string script;
};

// Chosen once, when the run is configured.
struct HistoryOutput {
    OutputFormat format = OutputFormat::Text;
    RunDescription run;
    // Threads that write the cells' own files at a swap and at the start.
    int threads = 1;
};
