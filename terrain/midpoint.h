// The height that line displacement gives the middle of a segment: the mean
// of its ends, an offset that scales with its length and a fixed one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "extended_real.h"
#include "terrain_grids.h"
#include "unit_draw.h"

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
// for a segment of a grid line (length L at most 319) and draws in [0, 1]. Let
// u = 2^-53, the unit roundoff of double; each rounding to double is within u
// of its exact result, relatively. Against the exact sum of its real inputs
// (the draws being their extended values), the double evaluation is off by at most
//   u      for the mean (one rounding in first + last; halving is exact),
//   2.58u  for (L + 4) / 125 (at most 2.584, rounded once),
//   3.58u  for the mean less that (at most 3.584 in size),
//   15.32u for r1 2L / 125 (a term of at most 5.104 from three factors: r1's
//          double, within NearError = (1 + 2^-10)u of r1, 2L / 125 rounded,
//          and the product rounded: 5.104 x (3 + 2^-10)u, and less than
//          0.001u more from the products of the three errors),
//   0.2u   for r2 8 / 125 (the same with 0.064),
//   3.59u and 3.62u for the last two additions (the sum without the last term
//          is the mean + (2 r1 - 1) L / 125 - 4 / 125, at most 3.584 in
//          size; with it, at most 3.616),
// in all at most 30u. The extended evaluation does the same with 2^-64 in place
// of u: at most 16 x 2^-64 < 0.01u (its largest errors are those of the terms
// with L, each at most 2.552 x 2^-64 once scaled by 1 / 125). So the two lie
// within 31u of each other, and forming v -+ 64u in double moves each end by
// at most 2u more (|v| < 4). So low < the extended value < high; when both
// ends round to one float, so does everything between, the extended value
// included: that float is the definition's. Only when a float rounding
// boundary (halfway between two floats) lies within 64u of the double value
// does the definition decide, with the draws' extended values; the clamp acts
// on the float, the same in both. Over 2,000 landscapes that happened for 1
// point in 330,000 (0.2 a landscape), nearly all of them heights near 0,
// where floats lie close together.
inline constexpr double MidpointErrorBound = 0x1p-47;  // 64u
static_assert(GridWidth <= 320 && GridHeight <= GridWidth, "the bound assumes lengths <= 319");
static_assert(NearError <= 0x1.004p-53, "the bound assumes draws' doubles within (1 + 2^-10)u");

// The definition's float, faster: from the draws' doubles, taken straight from
// the generator's words.
inline float FastDisplacedMidpoint(float first, float last, std::int16_t length, const UnitDraw &r1,
                                   const UnitDraw &r2) {
  const MidpointTerms terms = TermsOfLength[static_cast<std::size_t>(length)];
  constexpr double FixedScale = 2.0 * MidpointFixedAmplitude / MidpointDivisor;  // 8 / 125
  const double mean = (static_cast<double>(first) + static_cast<double>(last)) * 0.5;
  const double v = mean - terms.Offset + r1.Near() * terms.Scale + r2.Near() * FixedScale;
  const auto low = static_cast<float>(v - MidpointErrorBound);
  const auto high = static_cast<float>(v + MidpointErrorBound);
  if (low != high) [[unlikely]] {
    return DisplacedMidpoint(first, last, length, r1.Exact(), r2.Exact());
  }
  // Clamped to [-1, 1] (low is never a NaN here).
  return std::min(std::max(low, -1.0F), 1.0F);
}
