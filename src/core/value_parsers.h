#pragma once

#include <cstdint>
#include <string>

// Conversions of script values to numbers. The text is trimmed and must be a
// number of the target type as a whole; anything else stops the run.
float readFloat(const std::string& text);
double readDouble(const std::string& text);
int readInt(const std::string& text);
// Unsigned 64-bit count; a leading minus wraps modulo 2^64 ("-1" is the largest count).
uint64_t readCount(const std::string& text);
