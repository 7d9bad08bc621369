#include "history/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;
// Up to this many significant digits the scaled value stays below 2^53, so
// that it and every half between two integers below it are exact.
constexpr int kQuickPrecision = 15;
// The longest text the quick way writes: a sign, "0." and three zeros
// before 15 digits, or a sign, 15 digits, a point and an exponent of "e+"
// and two digits.
constexpr std::size_t kLongestQuick = 24;

// `magnitude` times 10^shift, rounded once; false when the power is not exact.
bool scaled(double magnitude, int shift, double& result) {
    if (shift >= 0 && shift <= kLargestExactPower) {
        result = magnitude * kExactPowers[shift];
        return true;
    }
    if (shift < 0 && -shift <= kLargestExactPower) {
        result = magnitude / kExactPowers[-shift];
        return true;
    }
    return false;
}

// The number rounded to `precision` significant digits: those digits as an
// integer of exactly `precision` digits, and the decimal exponent of the first.
//
// A multiplication (or division) by an exact power of ten is rounded once,
// and rounding keeps the order of numbers, so the scaled value lies on the
// same side of every half between integers as the exact product does, unless
// it lands on that half. Then, or when it comes close, the answer is left to
// the exact conversion: false.
bool roundQuickly(double magnitude, int precision, uint64_t& digits, int& exponent) {
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false; // subnormal, infinite or not a number
    // 78913 / 2^18 lies just below log10(2): this is floor(log10(magnitude))
    // or one less.
    int estimate = ((biased - 1023) * 78913) >> 18;
    const double low = kExactPowers[precision - 1];
    const double high = kExactPowers[precision];
    double m = 0;
    if (!scaled(magnitude, precision - 1 - estimate, m)) return false;
    if (m >= high) {
        ++estimate;
        if (!scaled(magnitude, precision - 1 - estimate, m)) return false;
    }
    if (m < low || m >= high) return false;
    // m is positive and below 2^53: converting it cuts off its fraction.
    const auto whole = static_cast<int64_t>(m);
    const double fraction = m - static_cast<double>(whole);
    // A few units in the last place of m around the half.
    if (std::fabs(fraction - 0.5) <= m * 0x1p-50) return false;
    digits = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    exponent = estimate;
    if (digits == static_cast<uint64_t>(high)) {
        digits = static_cast<uint64_t>(low);
        ++exponent;
    }
    return true;
}

// Writes the digits as the general notation does: fixed when the exponent
// lies from -4 to below the precision, else scientific with an exponent of
// at least two digits; trailing zeros of the fraction and a bare point go.
char* writeGeneral(char* at, bool negative, uint64_t digits, int exponent, int precision) {
    char text[kQuickPrecision + 1];
    // Two digits at a time, in 32 bits when they fit.
    const auto fill = [&text, precision](auto rest) {
        int k = precision;
        for (; k >= 2; k -= 2) {
            const auto pair = static_cast<unsigned>(rest % 100);
            rest /= 100;
            text[k - 1] = static_cast<char>('0' + pair % 10);
            text[k - 2] = static_cast<char>('0' + pair / 10);
        }
        if (k == 1) text[0] = static_cast<char>('0' + rest);
    };
    if (digits <= UINT32_MAX) {
        fill(static_cast<uint32_t>(digits));
    } else {
        fill(digits);
    }
    int kept = precision;
    while (kept > 1 && text[kept - 1] == '0') --kept;
    if (negative) *at++ = '-';
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            *at++ = '0';
            *at++ = '.';
            for (int k = -1; k > exponent; --k) *at++ = '0';
            for (int k = 0; k < kept; ++k) *at++ = text[k];
            return at;
        }
        for (int k = 0; k <= exponent; ++k) *at++ = text[k];
        if (kept > exponent + 1) {
            *at++ = '.';
            for (int k = exponent + 1; k < kept; ++k) *at++ = text[k];
        }
        return at;
    }
    *at++ = text[0];
    if (kept > 1) {
        *at++ = '.';
        for (int k = 1; k < kept; ++k) *at++ = text[k];
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    // At most two digits: with exact powers of ten the exponent stays below 40.
    const int size = exponent < 0 ? -exponent : exponent;
    *at++ = static_cast<char>('0' + size / 10);
    *at++ = static_cast<char>('0' + size % 10);
    return at;
}

} // namespace

void appendNumber(std::string& out, double value, int precision) {
    // Most sizes in a table are those of populations that are not there.
    if (value == 0) {
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    // Tables hold millions of numbers, and the exact conversion with a
    // precision costs several times the quick way that settles almost all.
    // That way writes straight into the text.
    uint64_t digits = 0;
    int exponent = 0;
    if (precision >= 1 && precision <= kQuickPrecision &&
        roundQuickly(std::fabs(value), precision, digits, exponent)) {
        const std::size_t at = out.size();
        out.resize(at + kLongestQuick);
        char* end = writeGeneral(out.data() + at, std::signbit(value), digits, exponent, precision);
        out.resize(static_cast<std::size_t>(end - out.data()));
        return;
    }
    char buffer[64];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void appendInteger(std::string& out, long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
