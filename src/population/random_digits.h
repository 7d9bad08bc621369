#pragma once

// Decimal digits drawn from the process generator, as the monomorph model's
// probabilities and shares are made of them.

// One draw modulo 10.
int drawDigit();

// Six digits d0..d5 drawn in this order form n = d0 + 10*d1 + ... + 100000*d5;
// returns n * 1e-6 + 1e-6, a value in (0, 1].
double drawSixDigitFraction();
