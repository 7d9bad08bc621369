/*
 * Formats numbers with std::to_chars, independent of locale, and appends them to the caller's
 * string.
 */
#include "history/number_text.h"

#include <charconv>

void appendNumber(std::string& out, double value, int precision) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, long long value) {
    // The longest 64-bit value, the minimum, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
