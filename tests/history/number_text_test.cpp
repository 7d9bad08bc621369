#include "history/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The exact conversion every table was written with before.
std::string exact(double value, int precision) {
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

// Counts the values whose text differs from the exact conversion, and shows
// the first few.
void expectExact(const std::vector<double>& values, int precision) {
    int wrong = 0;
    std::string text;
    for (double value : values) {
        text.clear();
        appendNumber(text, value, precision);
        if (text == exact(value, precision)) continue;
        if (++wrong <= 5)
            ADD_FAILURE() << "precision " << precision << ", value " << exact(value, 17) << ": " << text
                          << " instead of " << exact(value, precision);
    }
    EXPECT_EQ(wrong, 0) << "of " << values.size() << " values at precision " << precision;
}

TEST(NumberText, WritesWhatTheExactConversionWrites) {
    // Named cases: notation changes, rounding that carries into a new digit,
    // exact halves (ties go to even), signs, and what only the exact
    // conversion handles.
    const std::vector<double> named = {
        0, -0.0, 1, -1, 0.5, 0.1, 1e-4, 1e-5, 9.99999e-5, 0.000099999949, 0.00009999995, 123456, 1234567,
        999999.4, 999999.5, 999999.6, 9999995, 1e6, -1e6, 123456.5, 123457.5, 2.5, 0.125, 1e15, 1e16,
        4e11, 1.70318e12, 3.14159265358979, std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), 1e-300, 1e300,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), static_cast<double>(0.1f), static_cast<double>(3.3f)};

    // Random values over the range the tables hold and far beyond it, as
    // doubles and as widened floats, and numbers whose next digit is a 5
    // with their neighbours, where the rounding is closest to a tie.
    std::vector<double> random;
    std::mt19937_64 draws(20270102);
    std::uniform_real_distribution<double> logarithm(-40, 40);
    for (int k = 0; k < 200000; ++k) {
        const double value = std::pow(10.0, logarithm(draws));
        random.push_back(k % 2 == 0 ? value : -value);
        random.push_back(static_cast<double>(static_cast<float>(value)));
    }
    std::uniform_int_distribution<int64_t> leading(100000, 999999);
    std::uniform_int_distribution<int> exponent(-20, 25);
    for (int k = 0; k < 50000; ++k) {
        const double tie = (static_cast<double>(leading(draws)) + 0.5) * std::pow(10.0, exponent(draws));
        random.push_back(tie);
        random.push_back(std::nextafter(tie, 0.0));
        random.push_back(std::nextafter(tie, 1e300));
    }

    // Numbers with few digits before their zeros, at every place of the
    // point and in both notations: what is cut off and what is kept.
    for (const double digits : {1.0, 12.0, 105.0, 1200.0, 12340.0, 100001.0, 120000.0, 123456.0, 1234567.0}) {
        for (int exponent = -12; exponent <= 20; ++exponent) {
            const double value = digits * std::pow(10.0, exponent);
            random.push_back(value);
            random.push_back(-value);
        }
    }

    for (int precision : {1, 2, 3, 6, 7, 9, 12, 15, 16, 17}) {
        expectExact(named, precision);
        expectExact(random, precision);
    }
}

} // namespace
