#pragma once

#include <functional>
#include <string>

class Lattice3D;
class OrvProcessor3D;

// Records an event text at the current iteration.
using PatternEventRecorder = std::function<void(const std::string&)>;

// SUB_CYCLE = LOCATION:(i,j,k); N:n or S:n; CONCENTRATION:c; DURATION:d; PERIOD:p
// A periodic substrate in the lattice, started at iteration `step`. The
// location must come first. Mistakes are reported and nothing is added; the
// event is recorded only when the pattern was added.
void runSubCycle(const std::string& value, Lattice3D& lattice, int nsCount, int ssCount, int step,
                 const PatternEventRecorder& recordEvent);

// SUB_WAVE = START_LOCATION:(i,j,k); N:n or S:n; CONCENTRATION:c; DURATION:d; TYPE:REFLECTED or PERIODIC
void runSubWave(const std::string& value, Lattice3D& lattice, int nsCount, int ssCount,
                const PatternEventRecorder& recordEvent);

// The two commands as the command dispatcher calls them.
void subCycleCommand(const std::string& value, OrvProcessor3D& processor);
void subWaveCommand(const std::string& value, OrvProcessor3D& processor);
