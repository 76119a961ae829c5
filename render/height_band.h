// The colour band of a point's height: water up to 0, land bands 8..16 above.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr int WaterBand = 2;

// The definition: round((h + 1) x 16 / 2), halves to the even band, formed in
// extended precision, for h > 0; the water band otherwise.
int HeightBand(float h);

// The same band without a libm call, for |h| < 2^27. For h > 0, (h + 1) x 16 / 2
// is 8h + 8 exactly whenever h + 1 is exact in extended precision (h >= 2^-40),
// and rounding to even commutes with adding the even number 8. 8h is exact in
// float, and lrint rounds to nearest, halves to even, in the default rounding
// mode (one instruction or two, without a libm call, as math functions need
// not set errno here). Below 2^-40 both give 8.
inline int FastHeightBand(float h) {
  const int land = 8 + static_cast<int>(std::lrint(h * 8.0F));
  return h > 0.0F ? land : WaterBand;
}

// The same band for |h| <= 1, in plain float arithmetic that a loop can do
// four at a time: for 0 < h <= 1, 8h is exact and at most 8, and adding then
// taking away 1.5 x 2^23 rounds it to a whole number, halves to even, as
// lrint does (floats there lie 1 apart, and 1.5 x 2^23 is even).
// Without a branch: which of the two is taken is a mask.
inline int BandWithinOne(float h) {
  constexpr float Rounder = 0x1.8p23F;
  const int land = 8 + static_cast<int>((h * 8.0F + Rounder) - Rounder);
  const int isLand = -static_cast<int>(h > 0.0F);
  return (land & isLand) | (WaterBand & ~isLand);
}

// Colour index 15 x band + shade, as a video byte (in unsigned arithmetic, so
// that even a band beyond the range gives some byte).
inline constexpr std::uint8_t BandColour(int band, std::uint8_t shade) {
  return static_cast<std::uint8_t>((15U * static_cast<unsigned>(band) + shade) & 0xFFU);
}

// The colour of a point of height h drawn with the shade.
inline std::uint8_t PointColour(float h, std::uint8_t shade) {
  return BandColour(FastHeightBand(h), shade);
}
