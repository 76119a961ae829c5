// Lighting the finished height field from a random direction and redrawing it.
#pragma once

#include <cstdint>

inline constexpr float NormalUp = static_cast<float>(1.0L / 3.0L);

// The light, of unit length once set: x to the right, y down the screen, z up.
extern float LightVector[3];

void ShadeRelief();
// One of 15 shades from the cosine between normal and light: below 0 is 0,
// and 1 or more (which rounding can give) is the brightest.
std::uint8_t ShadeForCosine(float cosine);
// Scales (a, b, c) to unit length; c is never zero.
void Normalize3(float &a, float &b, float &c);
