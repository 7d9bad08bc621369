#pragma once

#include <string>

class OrvProcessor3D;
struct ModelContext;

// Commands that change the environment during a run. Each takes the text
// after the command's "=" and records what it changed as an event.

// SET_NSSC = k:c — inflow concentration c of nonspecific substrate k.
void setInflowCommand(const std::string& value, OrvProcessor3D& processor);
// SET_FLOW = like FLOW.
void setFlowCommand(const std::string& value, OrvProcessor3D& processor);
// BUFFER_ON = LOCATION:(i,j,k);T:n:c — hold substrate n of kind T ("N" or
// else specific) at concentration c in one cell. BUFFER_OFF = LOCATION:(i,j,k);T:n.
void runBufferOn(const std::string& value, const ModelContext& context);
void runBufferOff(const std::string& value, const ModelContext& context);
// SET_MERVA_TOLK_XOPT = x.
void setMervaTolkashOptimumCommand(const std::string& value, OrvProcessor3D& processor);
