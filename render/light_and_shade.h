// The light, and the pieces of a point's shade that the shading pass and a
// single point's shade share.
#pragma once

#include <cstdint>

#include "extended_constants.h"

inline constexpr float NormalUp = OneThird.ToFloat();

// The light, of unit length once set: x to the right, y down the screen, z up.
extern float LightVector[3];

// The light for a draw of the random source: t = draw x pi as a float, then
// (cos t, -sin t, 1) as floats, normalised.
void SetUpLight(const ExtendedReal &draw);
// One of 15 shades from the cosine between normal and light: below 0 is 0,
// and 1 or more (which rounding can give) is the brightest.
std::uint8_t ShadeForCosine(float cosine);
// Scales (a, b, c) to unit length; c is never zero.
void Normalize3(float &a, float &b, float &c);
