#include "midpoint.h"

namespace {

constexpr long double LengthDivisor = 125.0L;
constexpr long double FixedAmplitude = 4.0L;  // over LengthDivisor: 4 / 125

}  // namespace

float DisplacedMidpoint(float first, float last, std::int16_t length, long double r1,
                        long double r2) {
  float v =
      static_cast<float>((static_cast<long double>(first) + static_cast<long double>(last)) / 2.0L +
                         (2.0L * r1 - 1.0L) * static_cast<long double>(length) / LengthDivisor +
                         (2.0L * r2 - 1.0L) * FixedAmplitude / LengthDivisor);
  if (v < -1.0F) {
    v = -1.0F;
  } else if (v > 1.0F) {
    v = 1.0F;
  }
  return v;
}
