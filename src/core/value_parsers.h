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

// An amount (a size, a concentration, a volume): a finite number, 0 or more;
// anything else stops the run, naming `what`.
double requireAmount(double value, const std::string& what);
// A number of organisms: an amount up to kMaxPopulationSize, a bound far
// above any real community that keeps the growth arithmetic finite.
inline constexpr double kMaxPopulationSize = 1e30;
double requireSize(double value, const std::string& what);
// A size given to a command: finite and at most kMaxPopulationSize (a
// negative size is the command's own warning).
double requireCommandSize(double value, const std::string& what);
// As requireAmount, and above 0.
double requirePositive(double value, const std::string& what);
// A probability: a number from 0 to 1.
double requireProbability(double value, const std::string& what);
// A value that must be a finite number, of any sign.
double requireFinite(double value, const std::string& what);

// A name that becomes part of a file name (population, phage and substrate
// names): trimmed, and refused when it could leave the run's directory or
// break its file names: a "/" or "\", a NUL or other control character, or
// a name that is "." or "..".
std::string readFileName(const std::string& text, const std::string& what);

// A script text as a message shows it: at most kShownTextLength characters,
// then "..." and the number of characters left out.
inline constexpr std::size_t kShownTextLength = 200;
std::string shownText(const std::string& text);
