// Real arithmetic as the program does it: values stored as 32-bit floats,
// every expression evaluated in 80-bit extended precision.
#pragma once

#include <cfloat>
#include <cmath>

// The web build's long double is IEEE binary128 until the arithmetic is our
// own type: there the assertion waits for it.
#ifndef __EMSCRIPTEN__
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
#endif

inline constexpr long double Pi = 3.14159265358979323846264338327950288L;
inline constexpr long double TwoPi = 2.0L * Pi;
inline constexpr long double QuarterPi = Pi / 4.0L;
inline constexpr long double TwoThirdsPi = 2.0L * Pi / 3.0L;
inline constexpr long double OneThird = 1.0L / 3.0L;

// Round to the nearest integer, halves to the even neighbour (the x87's
// default rounding, which lrint uses).
inline long RoundHalfEven(long double value) { return std::lrint(value); }

// Cut toward zero.
inline long Truncate(long double value) { return static_cast<long>(value); }
