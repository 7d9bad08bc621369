#pragma once

#include <string>

// Appends a number as the standard streams write it by default (general
// notation with `precision` significant digits), without going through a
// stream. Single-precision values are passed widened, as streams do.
void appendNumber(std::string& out, double value, int precision = 6);
// Appends an integer in decimal.
void appendInteger(std::string& out, long long value);
