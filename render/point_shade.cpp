#include "point_shade.h"

#include <cmath>

#include "bit_cast.h"
#include "extended_real.h"
#include "light_and_shade.h"
#include "terrain_grids.h"

namespace {

ExtendedReal H(std::int16_t x, std::int16_t y) { return ExtendedReal(HeightAt(x, y)); }

// Shade from t = 15 d: trunc(d x 15 + 1) = 1 + floor(t) for d >= 0, at most 15,
// and 1 for d < 0. The clamps are written as the comparisons that the
// machine's max and min make, so that the loop below runs four at a time.
int ShadeOfScaled(float t) {
  const float low = t > 0.0F ? t : 0.0F;
  return 1 + static_cast<int>(low < 14.0F ? low : 14.0F);
}

// How far t = 15 D can lie from 15 d, d the definition's float, for heights
// in [-1, 1]. Let n = (Nx, Ny, Nz), the definition's floats, N = |n| >= 1/3,
// l the light (|l| <= 1 + 2^-22 after Normalize3), and c(n) = n . l / N the
// true cosine. The definition rounds the length to a float (relative error
// 2^-24, and 2^-63 before), each quotient to extended and then to a float
// (2^-64, 2^-24): each normalized component is n_i / N (1 + a_i),
// |a_i| <= 2^-23 + 2^-46. So its sum of products lies within
// max |a_i| |n| |l| / N <= (2^-23 + 2^-46) |l| of c(n) (Cauchy-Schwarz), the
// extended sum adds 2^-62 and rounding d to a float 2^-24 |d|: in all
// |d - c(n)| <= 1.5 x 2^-23 (1 + 2^-20) < 1.79e-7.
// Here Nx and Ny are summed in double, with u = 2^-53: each sum is off by at
// most 10u (partial sums at most 4 in size), so its float is the definition's
// or the one next to it: n' = n + e with |e| <= 2^-23 N + 28u. The gradient of
// c is at most |l| / N in size, so |c(n') - c(n)| <= 2^-23 |l| + 84u < 1.2e-7.
// The cosine D of n' in float, with v = 2^-24: the numerator's three products
// and two sums are off by at most 3v N |l|, the sum of squares by 3v
// relatively, its root by 2.5v, and the quotient adds v: |D - c(n')| <= 6.6v |l|
// < 3.94e-7. So |15 d - 15 D| < 1.04e-5; forming 15 D and t -+ 2^-15 adds at
// most 2 x 16v < 1.91e-6. Every value in between has one shade when t - 2^-15
// and t + 2^-15 have the same, the shade being monotone in t: then it is the
// definition's. Otherwise, when a step 15 d = 1..14 lies within 2^-15 of t,
// the definition decides: over 2,000 landscapes, for 1 point in 32,000 (2 a
// landscape).
constexpr float ScaledCosineBound = 0x1p-15F;

}  // namespace

bool WithinLimits(const float *heights) {
  constexpr std::uint32_t One = 0x3F800000U;
  std::uint32_t outside = 0;
  for (int i = 0; i < GridHeight; ++i) {
    // The magnitude's bits; infinities and NaNs lie above those of 1.
    outside |= static_cast<std::uint32_t>((BitCast<std::uint32_t>(heights[i]) & 0x7FFFFFFFU) > One);
  }
  return outside == 0;
}

std::uint8_t PointShade(std::int16_t x, std::int16_t y) {
  const auto l = static_cast<std::int16_t>(x - 1);
  const auto r = static_cast<std::int16_t>(x + 1);
  const auto u = static_cast<std::int16_t>(y - 1);
  const auto d = static_cast<std::int16_t>(y + 1);
  float nx = (H(l, u) / 2 + H(l, y) + H(l, d) / 2 - H(r, u) / 2 - H(r, y) - H(r, d) / 2).ToFloat();
  float ny = (H(l, u) / 2 + H(x, u) + H(r, u) / 2 - H(l, d) / 2 - H(x, d) - H(r, d) / 2).ToFloat();
  float nz = NormalUp;
  Normalize3(nx, ny, nz);
  return ShadeForCosine((ExtendedReal(nx) * ExtendedReal(LightVector[0]) +
                         ExtendedReal(ny) * ExtendedReal(LightVector[1]) +
                         ExtendedReal(nz) * ExtendedReal(LightVector[2]))
                            .ToFloat());
}

void ColumnShades(std::int16_t x, bool withinLimits, int *shades) {
  const float *left = HeightGrid[x - 2];
  const float *middle = HeightGrid[x - 1];
  const float *right = HeightGrid[x];
  if (!withinLimits) {
    for (std::int16_t y = 2; y < GridHeight; ++y) {
      shades[y - 1] = PointShade(x, y);
    }
    return;
  }
  // Nx = across(y - 1) / 2 + across(y) + across(y + 1) / 2, Ny = down(y - 1) - down(y + 1),
  // in double, then rounded to floats.
  double across[GridHeight];
  double down[GridHeight];
  for (int i = 0; i < GridHeight; ++i) {
    const auto l = static_cast<double>(left[i]);
    const auto r = static_cast<double>(right[i]);
    across[i] = l - r;
    down[i] = (l + r) * 0.5 + static_cast<double>(middle[i]);
  }
  // Rows 0 and 199 are worked out too, from zero normals, and not used.
  float nx[GridHeight] = {};
  float ny[GridHeight] = {};
  for (int i = 1; i < GridHeight - 1; ++i) {
    nx[i] = static_cast<float>((across[i - 1] + across[i + 1]) * 0.5 + across[i]);
    ny[i] = static_cast<float>(down[i - 1] - down[i + 1]);
  }
  // t = 15 D, D the cosine between normal (nx, ny, 1/3) and the light, in
  // float; the shade at the low end of its bound, and at the high end.
  const float lightX = LightVector[0];
  const float lightY = LightVector[1];
  const float up = NormalUp * LightVector[2];  // Nz Lz
  constexpr float UpSquare = NormalUp * NormalUp;
  // Two loops, each four at a time: GCC 12 leaves one that does both scalar.
  float t[GridHeight];
  for (int i = 0; i < GridHeight; ++i) {
    const float dot = (nx[i] * lightX + ny[i] * lightY) + up;
    const float square = (nx[i] * nx[i] + ny[i] * ny[i]) + UpSquare;
    t[i] = 15.0F * (dot / std::sqrt(square));
  }
  int high[GridHeight];
  for (int i = 0; i < GridHeight; ++i) {
    shades[i] = ShadeOfScaled(t[i] - ScaledCosineBound);
    high[i] = ShadeOfScaled(t[i] + ScaledCosineBound);
  }
  // Where the two ends differ, the definition decides: looked for four at a
  // time, as it is rare.
  int differ = 0;
  for (int i = 1; i < GridHeight - 1; ++i) {
    differ |= shades[i] ^ high[i];
  }
  if (differ == 0) [[likely]] {
    return;
  }
  for (int i = 1; i < GridHeight - 1; ++i) {
    if (shades[i] != high[i]) {
      shades[i] = PointShade(x, static_cast<std::int16_t>(i + 1));
    }
  }
}
