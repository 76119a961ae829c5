// The height that line displacement gives the middle of a segment: the mean
// of its ends, an offset that scales with its length and a fixed one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "extended_real.h"
#include "terrain_grids.h"

// The offset that scales with the length is (2 r1 - 1) length / MidpointDivisor,
// the fixed one (2 r2 - 1) MidpointFixedAmplitude / MidpointDivisor.
inline constexpr int MidpointDivisor = 125;
inline constexpr int MidpointFixedAmplitude = 4;

// The definition's sum, (first + last) / 2 + (2 r1 - 1) length / 125
// + (2 r2 - 1) 4 / 125, evaluated left to right in extended precision.
ExtendedReal MidpointSum(float first, float last, std::int16_t length, const ExtendedReal &r1,
                         const ExtendedReal &r2);

// The definition: MidpointSum rounded once to a float and clamped to [-1, 1].
// r1 and r2 are two successive draws, r1 first.
// Kept out of line, so that the fast path's callers stay small.
[[gnu::noinline]] float DisplacedMidpoint(float first, float last, std::int16_t length,
                                          const ExtendedReal &r1, const ExtendedReal &r2);

// The definition's sum, rearranged: (first + last) / 2 - (L + 4) / 125
// + r1 2L / 125 + r2 8 / 125, with L the length. For each length its two
// terms, rounded once to double.
struct MidpointTerms {
  double Offset;  // (L + 4) / 125
  double Scale;   // 2L / 125
};
inline constexpr std::array<MidpointTerms, GridWidth> TermsOfLength = [] {
  std::array<MidpointTerms, GridWidth> terms{};
  for (int length = 0; length < GridWidth; ++length) {
    terms[static_cast<std::size_t>(length)] = {
        (length + double{MidpointFixedAmplitude}) / double{MidpointDivisor},
        2.0 * length / double{MidpointDivisor}};
  }
  return terms;
}();

// Bound on how far the double evaluation below can lie from the extended one,
// for a segment of a grid line (length L at most 319). Let u = 2^-53, the unit
// roundoff of double. Against the exact sum of its real inputs, the double
// evaluation is off by at most
//   u      for the mean (one rounding in first + last; halving is exact),
//   2.58u  for (L + 4) / 125 (at most 2.584, rounded once),
//   3.58u  for the mean less that (at most 3.584 in size),
//   15.32u for r1 2L / 125 (r1 rounded to double, 2L / 125 rounded, the
//          product rounded, each within u of a term of at most 5.104),
//   0.2u   for r2 8 / 125 (the same with 0.064),
//   3.65u and 3.6u for the last two additions (sums under 3.65 in size),
// in all at most 30u. The extended evaluation does the same with 2^-64 in place
// of u: at most 16 x 2^-64 < 0.01u. So the two lie within 31u of each other, and
// forming v -+ 64u in double moves each end by at most 2u more (|v| < 4). When
// both ends round to one float, so does everything between, the extended value
// included: that float is the definition's. Only when a float rounding
// boundary (halfway between two floats) lies within 64u of the double value
// does the definition decide; the clamp acts on the float, the same in both. Over
// 2,000 landscapes that happened for 1 point in 330,000 (0.2 a landscape),
// nearly all of them heights near 0, where floats lie close together.
inline constexpr double MidpointErrorBound = 0x1p-47;  // 64u
static_assert(GridWidth <= 320 && GridHeight <= GridWidth, "the bound assumes lengths <= 319");

// The definition's float, faster.
inline float FastDisplacedMidpoint(float first, float last, std::int16_t length,
                                   const ExtendedReal &r1, const ExtendedReal &r2) {
  const MidpointTerms terms = TermsOfLength[static_cast<std::size_t>(length)];
  constexpr double FixedScale = 2.0 * MidpointFixedAmplitude / MidpointDivisor;  // 8 / 125
  const double mean = (static_cast<double>(first) + static_cast<double>(last)) * 0.5;
  const double v = mean - terms.Offset + r1.ToDouble() * terms.Scale + r2.ToDouble() * FixedScale;
  const auto low = static_cast<float>(v - MidpointErrorBound);
  const auto high = static_cast<float>(v + MidpointErrorBound);
  if (low != high) [[unlikely]] {
    return DisplacedMidpoint(first, last, length, r1, r2);
  }
  // Clamped to [-1, 1] (low is never a NaN here).
  return std::min(std::max(low, -1.0F), 1.0F);
}
