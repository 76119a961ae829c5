// Lighting the finished height field from a random direction and redrawing it.
#pragma once

inline constexpr float NormalUp = static_cast<float>(1.0L / 3.0L);

// The light, of unit length once set: x to the right, y down the screen, z up.
extern float LightVector[3];

void ShadeRelief();
// Scales (a, b, c) to unit length; c is never zero.
void Normalize3(float &a, float &b, float &c);
