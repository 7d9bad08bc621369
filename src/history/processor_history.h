#pragma once

#include <memory>

class OrvHistory3D;
class OrvProcessor3D;

// The history of the processor's model, reading the processor's lattice,
// registry, iteration counter, names and volume. The lattice must exist.
std::unique_ptr<OrvHistory3D> createHistory(OrvProcessor3D& processor);
