#include "line_displacement.h"

#include "pc_services.h"
#include "plotting.h"
#include "reals.h"
#include "terrain_grids.h"

namespace {

constexpr long double LengthDivisor = 125.0L;
constexpr long double FixedAmplitude = 4.0L;  // over LengthDivisor: 4 / 125

// The middle height of a segment from its ends and its length: the mean,
// an offset that scales with the length and a fixed one, clamped to [-1, 1].
float DisplacedMidpoint(float first, float last, std::int16_t length) {
  const long double r1 = RandomUnit();
  const long double r2 = RandomUnit();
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

}  // namespace

void DisplaceRow(std::int16_t a, std::int16_t b, std::int16_t y) {
  if (b - a < 2) {
    return;
  }
  const auto m = static_cast<std::int16_t>((a + b + 1) / 2);
  HeightAt(m, y) =
      DisplacedMidpoint(HeightAt(a, y), HeightAt(b, y), static_cast<std::int16_t>(b - a));
  PlotGridPoint(m, y);
  DisplaceRow(a, m, y);
  DisplaceRow(m, b, y);
}

void DisplaceColumn(std::int16_t a, std::int16_t b, std::int16_t x) {
  if (b - a < 2) {
    return;
  }
  const auto m = static_cast<std::int16_t>((a + b + 1) / 2);
  HeightAt(x, m) =
      DisplacedMidpoint(HeightAt(x, a), HeightAt(x, b), static_cast<std::int16_t>(b - a));
  PlotGridPoint(x, m);
  DisplaceColumn(a, m, x);
  DisplaceColumn(m, b, x);
}
