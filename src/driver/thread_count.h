#pragma once

#include <optional>
#include <string>

// How many threads a run uses when the command line does not say: the
// processors the process may run on (its affinity mask), unless the batch
// system or the user says otherwise. SLURM_CPUS_PER_TASK replaces the mask;
// OMP_NUM_THREADS, the user's own choice for this program, replaces both.
// A variable that does not hold a positive whole number is passed over.
int defaultThreadCount();

// The same from given values: the mask's processor count and the two
// variables (absent when unset).
int chooseThreadCount(int affinityProcessors, const char* slurmCpusPerTask, const char* ompNumThreads);

// A positive whole number of threads, nothing else (an OMP_NUM_THREADS list
// "4,2" gives its first entry, the outermost level).
std::optional<int> parseThreadCount(const std::string& text, bool firstOfList = false);
