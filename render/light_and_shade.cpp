/*
 * Derives the shared light vector from a random draw and turns cosines into shades; SetUpLight
 * must run before LightVector is read, which until then holds zeros.
 */
#include "light_and_shade.h"

#include "palette.h"
#include "trigonometry.h"

float LightVector[3];

std::uint8_t ShadeForCosine(float cosine) {
  if (cosine < 0.0F) {
    cosine = 0.0F;
  }
  // Formed exactly in extended precision: the shade steps where d x 15 is whole.
  std::int64_t shade = (ExtendedReal(cosine) * 15 + 1).Truncate();
  // A cosine of exactly 1 gives 16, one past the last shade.
  if (shade > ShadesPerBand) {
    shade = ShadesPerBand;
  }
  return static_cast<std::uint8_t>(shade);
}

void Normalize3(float &a, float &b, float &c) {
  const ExtendedReal ea(a);
  const ExtendedReal eb(b);
  const ExtendedReal ec(c);
  // Rounded to a float before the divisions, so the last bits of the quotients depend on it.
  const ExtendedReal length(Sqrt(ea * ea + eb * eb + ec * ec).ToFloat());
  a = (ea / length).ToFloat();
  b = (eb / length).ToFloat();
  c = (ec / length).ToFloat();
}

void SetUpLight(const ExtendedReal &draw) {
  const float t = (draw * Pi).ToFloat();
  LightVector[0] = CosineToFloat(t);
  LightVector[1] = -SineToFloat(t);
  LightVector[2] = 1.0F;
  Normalize3(LightVector[0], LightVector[1], LightVector[2]);
}
