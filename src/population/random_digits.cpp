/*
 * Builds a random fraction from six separately drawn decimal digits, the first drawn being the
 * least significant.
 */
#include "population/random_digits.h"

#include "core/random_generator.h"

int drawDigit() { return RandomGenerator::draw() % 10; }

double drawSixDigitFraction() {
    long n = 0;
    long place = 1;
    for (int k = 0; k < 6; ++k) {
        n += drawDigit() * place;
        place *= 10;
    }
    return static_cast<double>(n) * 1e-6 + 1e-6;
}
