/*
 * Computes the reference midpoint height, which FastDisplacedMidpoint falls back on when its two
 * rounded bounds differ.
 */
#include "midpoint.h"

ExtendedReal MidpointSum(float first, float last, std::int16_t length, const ExtendedReal &r1,
                         const ExtendedReal &r2) {
  // Widening both ends first keeps their sum from being rounded to a float; regrouping the terms
  // could change the last bits.
  return (ExtendedReal(first) + ExtendedReal(last)) / 2 +
         (2 * r1 - 1) * ExtendedReal(length) / MidpointDivisor +
         (2 * r2 - 1) * MidpointFixedAmplitude / MidpointDivisor;
}

float DisplacedMidpoint(float first, float last, std::int16_t length, const ExtendedReal &r1,
                        const ExtendedReal &r2) {
  float v = MidpointSum(first, last, length, r1, r2).ToFloat();
  // Ends of 1, length 2 and both draws 1 sum to 1.048, cut here to 1.
  if (v < -1.0F) {
    v = -1.0F;
  } else if (v > 1.0F) {
    v = 1.0F;
  }
  return v;
}
