#pragma once

// A Beta-distributed value stretched over [low, high], with the given mean
// and dispersion (variance relative to that of the widest Beta of this mean),
// in single precision. Draws come from the process generator (Joehnk's
// rejection method).
//
// low == high gives low; a dispersion that is not positive gives the mean. A
// mean on a bound or outside the interval (and an interval whose ends are in
// the wrong order) leaves no room for a spread, so the mean itself is
// returned, put on the nearer bound when it lies outside.
float drawBeta(float mean, float dispersion, float low, float high);
