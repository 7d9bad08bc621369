#pragma once

#include <optional>
#include <string>

#include "space/substrate_pattern_requests.h"

class Lattice3D;
struct ModelContext;

// SUB_CYCLE = LOCATION:(i,j,k); N:n or S:n; CONCENTRATION:c; DURATION:d; PERIOD:p
// SUB_WAVE = START_LOCATION:(i,j,k); N:n or S:n; CONCENTRATION:c; DURATION:d; TYPE:REFLECTED or PERIODIC
// Keys are written in capitals; the location comes first. Other keys are
// ignored. The first mistake is reported ("Error in <command> instruction:
// ...") and nothing is returned; so is a location outside the lattice.
std::optional<PatternRequest> parseSubCycle(const std::string& value, const Lattice3D& lattice, int nsCount,
                                            int ssCount);
std::optional<PatternRequest> parseSubWave(const std::string& value, const Lattice3D& lattice, int nsCount,
                                           int ssCount);

// The two commands: the pattern starts in the context's lattice (a cycle at
// the context's iteration) and the event is recorded only when it was added.
void runSubCycle(const std::string& value, const ModelContext& context);
void runSubWave(const std::string& value, const ModelContext& context);
