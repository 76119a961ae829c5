// The height that line displacement gives the middle of a segment: the mean
// of its ends, an offset that scales with its length and a fixed one.
#pragma once

#include <cstdint>

#include "terrain_grids.h"

// The definition: (first + last) / 2 + (2 r1 - 1) length / 125 + (2 r2 - 1) 4 / 125,
// evaluated left to right in extended precision, rounded once to a float and
// clamped to [-1, 1]. r1 and r2 are two successive draws, r1 first.
float DisplacedMidpoint(float first, float last, std::int16_t length, long double r1,
                        long double r2);

// Bound on how far the double evaluation below can lie from the extended one,
// for a segment of a grid line (length at most 319). Let u = 2^-53, the unit
// roundoff of double, and L = length / 125 <= 2.552. The double evaluation
// differs from the exact sum of its real inputs by at most
//   u    for the mean (one rounding in first + last; halving is exact),
//   5uL  for the scaled offset (r1 to double, 2 r1 - 1, times length, over 125),
//   0.17u for the fixed offset (the same with 4 and a rounded 4 / 125),
//   u(1 + L) and u(1.032 + L) for the two additions,
// in all at most u(3.2 + 7.01 L) <= 21.1u. The extended evaluation does the same
// with 2^-64 in place of u: at most 16 x 2^-64 < 0.01u. So the two lie within 22u
// of each other; and forming v -+ 32u in double moves each end by at most 2u
// more (|v| < 4). When both ends round to one float, so does everything between,
// the extended value included: that float is the definition's. Only when a
// float rounding boundary (halfway between two floats) lies within 32u of the
// double value does the definition decide; the clamp acts on the float, the
// same in both. It happens for about 1 point in 4 million.
inline constexpr double MidpointErrorBound = 0x1p-48;  // 32u
static_assert(GridWidth - 1 <= 319 && GridHeight - 1 <= 319, "the bound assumes lengths <= 319");

// The definition's float, faster.
inline float FastDisplacedMidpoint(float first, float last, std::int16_t length, long double r1,
                                   long double r2) {
  const double mean = (static_cast<double>(first) + static_cast<double>(last)) * 0.5;
  const double scaled =
      (2.0 * static_cast<double>(r1) - 1.0) * (static_cast<double>(length) * (1.0 / 125.0));
  const double fixed = (2.0 * static_cast<double>(r2) - 1.0) * (4.0 / 125.0);
  const double v = mean + scaled + fixed;
  const auto low = static_cast<float>(v - MidpointErrorBound);
  const auto high = static_cast<float>(v + MidpointErrorBound);
  if (low != high) [[unlikely]] {
    return DisplacedMidpoint(first, last, length, r1, r2);
  }
  if (low < -1.0F) {
    return -1.0F;
  }
  return low > 1.0F ? 1.0F : low;
}
