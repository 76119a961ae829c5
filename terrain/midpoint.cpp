#include "midpoint.h"

namespace {

constexpr int LengthDivisor = 125;
constexpr int FixedAmplitude = 4;  // over LengthDivisor: 4 / 125

}  // namespace

float DisplacedMidpoint(float first, float last, std::int16_t length, const ExtendedReal &r1,
                        const ExtendedReal &r2) {
  float v = ((ExtendedReal(first) + ExtendedReal(last)) / 2 +
             (2 * r1 - 1) * ExtendedReal(length) / LengthDivisor +
             (2 * r2 - 1) * FixedAmplitude / LengthDivisor)
                .ToFloat();
  if (v < -1.0F) {
    v = -1.0F;
  } else if (v > 1.0F) {
    v = 1.0F;
  }
  return v;
}
