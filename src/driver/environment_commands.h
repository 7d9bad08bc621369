#pragma once

#include <string>

class OrvProcessor3D;

// Commands that change the environment during a run. Each takes the text
// after the command's "=" and records what it changed as an event.

// SET_NSSC = k:c — inflow concentration c of nonspecific substrate k.
void setInflowCommand(const std::string& value, OrvProcessor3D& processor);
// SET_FLOW = like FLOW.
void setFlowCommand(const std::string& value, OrvProcessor3D& processor);
// SET_MERVA_TOLK_XOPT = x.
void setMervaTolkashOptimumCommand(const std::string& value, OrvProcessor3D& processor);
