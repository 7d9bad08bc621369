#include "history/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

constexpr uint64_t kIntegerPowers[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull};

// "00" to "99".
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// Writes the `count` decimal digits of `value` (leading zeros included) at
// `at`, two at a time from the last, straight where they belong: digits
// written to a scratch array and copied from there would be read back in
// wider pieces than they were written in, which stalls the processor.
template <class Unsigned>
void writeDigits(char* at, Unsigned value, int count) {
    char* end = at + count;
    while (count >= 2) {
        const auto pair = static_cast<unsigned>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, &kDigitPairs[2 * pair], 2);
        count -= 2;
    }
    if (count == 1) *--end = static_cast<char>('0' + value);
}

void writeDigits(char* at, uint64_t value, int count) {
    if (value <= UINT32_MAX) {
        writeDigits<uint32_t>(at, static_cast<uint32_t>(value), count);
    } else {
        writeDigits<uint64_t>(at, value, count);
    }
}

// Writes the digits as the general notation does: fixed when the exponent
// lies from -4 to below the precision, else scientific with an exponent of
// at least two digits; trailing zeros of the fraction and a bare point go.
char* writeGeneral(char* at, bool negative, uint64_t digits, int exponent, int precision) {
    // The digits that are kept: those before the trailing zeros, but at
    // least the first.
    int kept = precision;
    while (kept > 1 && digits % 10 == 0) {
        digits /= 10;
        --kept;
    }
    if (negative) *at++ = '-';
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            *at++ = '0';
            *at++ = '.';
            for (int k = -1; k > exponent; --k) *at++ = '0';
            writeDigits(at, digits, kept);
            return at + kept;
        }
        const int whole = exponent + 1;
        if (kept <= whole) {
            // An integer: the zeros cut off above are its last digits.
            writeDigits(at, digits, kept);
            at += kept;
            for (int k = kept; k < whole; ++k) *at++ = '0';
            return at;
        }
        const uint64_t split = kIntegerPowers[kept - whole];
        writeDigits(at, digits / split, whole);
        at += whole;
        *at++ = '.';
        writeDigits(at, digits % split, kept - whole);
        return at + (kept - whole);
    }
    const uint64_t split = kIntegerPowers[kept - 1];
    *at++ = static_cast<char>('0' + digits / split);
    if (kept > 1) {
        *at++ = '.';
        writeDigits(at, digits % split, kept - 1);
        at += kept - 1;
    }
    *at++ = 'e';
    *at++ = exponent < 0 ? '-' : '+';
    // At most two digits: with exact powers of ten the exponent stays below 40.
    const int size = exponent < 0 ? -exponent : exponent;
    std::memcpy(at, &kDigitPairs[2 * static_cast<std::size_t>(size)], 2);
    return at + 2;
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
    // The longest 64-bit value, the minimum, takes 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
