#include "trigonometry.h"

#include <cmath>
#include <cstdint>

#include "double_double.h"

namespace {

using double_double::Pair;

// pi / 2 in three parts: 48 bits, then 53 and 53 (the first two end in zeros,
// so that k times them is exact for |k| < 32); the sum is within 2^-160.
constexpr double HalfPi1 = 0x1.921fb54442d00p+0;
constexpr double HalfPi2 = 0x1.8469898cc5170p-48;
constexpr double HalfPi3 = 0x1.b839a252049c1p-104;

// The reduced argument x - k pi / 2, |x - k pi / 2| <= pi / 4 (a little more
// where x's double estimate rounds k across a boundary), in double-double.
// x = hi + lo exactly (its 64 bits in a double and an 11-bit rest). hi - k p1
// is exact: for k != 0 the two lie within a factor of two of each other.
Pair Reduced(const ExtendedReal &x, std::int64_t k) {
  const double hi = x.ToDouble();
  const double lo = (x - ExtendedReal(hi)).ToDouble();
  const auto kd = static_cast<double>(k);
  Pair r = double_double::TwoSum(hi - kd * HalfPi1, lo);
  r = double_double::Add(r, double_double::Negate(double_double::TwoProduct(kd, HalfPi2)));
  return double_double::Add(r, {-kd * HalfPi3, 0.0});
}

std::int64_t Quadrant(const ExtendedReal &x) {
  return static_cast<std::int64_t>(std::floor(x.ToDouble() * 0x1.45f306dc9c883p-1 + 0.5));
}

// 1 - r^2 / (2 3) (1 - r^2 / (4 5) (1 - ...)) times r for sine, with n = 1
// (one less in each factor's pair) for cosine; 15 pairs leave less than
// 2^-120 for |r| <= 0.8. The innermost six in double alone: what they add
// is at most r^18 / 18! < 2^-58 of the result, so their rounding errors,
// 2^-52 of that, stay below 2^-110.
Pair Series(Pair r, int n) {
  const Pair square = double_double::Multiply(r, r);
  double tail = 1.0;
  for (int i = 15; i >= 10; --i) {
    tail = 1.0 - square.Hi * tail / static_cast<double>((2 * i - n) * (2 * i + 1 - n));
  }
  Pair s{tail, 0.0};
  for (int i = 9; i >= 1; --i) {
    const double divisor = static_cast<double>((2 * i - n) * (2 * i + 1 - n));
    s = double_double::Add({1.0, 0.0}, double_double::Negate(double_double::Divide(
                                           double_double::Multiply(square, s), divisor)));
  }
  return n == 0 ? double_double::Multiply(r, s) : s;
}

ExtendedReal Rounded(Pair p) { return ExtendedReal(p.Hi) + ExtendedReal(p.Lo); }

// sin (k pi / 2 + r) and cos (k pi / 2 + r) from sin r and cos r.
ExtendedReal SineOf(const ExtendedReal &x, std::int64_t shift) {
  const std::int64_t k = Quadrant(x);
  const Pair r = Reduced(x, k);
  switch ((k + shift) & 3) {
    case 0:
      return Rounded(Series(r, 0));
    case 1:
      return Rounded(Series(r, 1));
    case 2:
      return -Rounded(Series(r, 0));
    default:
      return -Rounded(Series(r, 1));
  }
}

// The double evaluation for float t in [0, pi]. k is 0, 1 or 2, and
// r = (t - k d1) - k d2 with d1 + d2 within 2^-107 of pi / 2: t - k d1 is exact
// (k d1 is, and the two lie within a factor of two), so r has one rounding,
// 2^-53 |r|, and 2^-106 from the parts of pi / 2. Then the Taylor series by
// Horner's rule: for sine r + r^3 p(r^2), p summed from its small end, |r^3 p|
// at most 0.11 |r|; for cosine 1 - r^2 / 2 + r^4 q(r^2), r^2 / 2 at most 0.32
// and the result at least 0.7. Each rounding of the few operations that
// carry weight is 2^-53 of a term no larger than the result, and there are
// fewer than 8 such roundings; the series are cut where their terms fall
// below 2^-60 of the result. With r's own error (which moves sine by the
// same relative amount and cosine by |sin r| 2^-53 |r| <= 2^-53 0.62) the
// result lies within 2^-49 of the true value, relatively (no component is
// tiny: |r| >= 2^-26 for every float t near pi / 2 and pi). Rounding that to
// extended adds 2^-64. The bound used is four times as large.
constexpr double HalfPiHigh = 0x1.921fb54442d18p+0;
constexpr double HalfPiLow = 0x1.1a62633145c07p-54;
constexpr double RelativeBound = 0x1p-47;

struct Reduction {
  int K;
  double R;
};

Reduction ReducedFloat(float t) {
  const auto d = static_cast<double>(t);
  const int k = d < 0x1.921fb54442d18p-1 ? 0 : d < 0x1.2d97c7f3321d2p+1 ? 1 : 2;
  return {k, (d - k * HalfPiHigh) - k * HalfPiLow};
}

double SineSeries(double r) {
  const double s = r * r;
  double p = -1.0 / 1307674368000.0;  // -1/15!
  p = p * s + 1.0 / 6227020800.0;     // 1/13!
  p = p * s - 1.0 / 39916800.0;
  p = p * s + 1.0 / 362880.0;
  p = p * s - 1.0 / 5040.0;
  p = p * s + 1.0 / 120.0;
  p = p * s - 1.0 / 6.0;
  return r + (r * s) * p;
}

double CosineSeries(double r) {
  const double s = r * r;
  double q = 1.0 / 20922789888000.0;  // 1/16!
  q = q * s - 1.0 / 87178291200.0;    // -1/14!
  q = q * s + 1.0 / 479001600.0;
  q = q * s - 1.0 / 3628800.0;
  q = q * s + 1.0 / 40320.0;
  q = q * s - 1.0 / 720.0;
  q = q * s + 1.0 / 24.0;
  return (1.0 - s * 0.5) + (s * s) * q;
}

std::optional<float> Decided(double value) {
  const double bound = std::fabs(value) * RelativeBound;
  const auto low = static_cast<float>(value - bound);
  const auto high = static_cast<float>(value + bound);
  if (low != high) {
    return std::nullopt;
  }
  return low;
}

}  // namespace

ExtendedReal Sine(const ExtendedReal &x) { return SineOf(x, 0); }
ExtendedReal Cosine(const ExtendedReal &x) { return SineOf(x, 1); }

std::optional<float> FastCosineToFloat(float t) {
  const Reduction r = ReducedFloat(t);
  switch (r.K) {
    case 0:
      return Decided(CosineSeries(r.R));
    case 1:
      return Decided(-SineSeries(r.R));
    default:
      return Decided(-CosineSeries(r.R));
  }
}

std::optional<float> FastSineToFloat(float t) {
  const Reduction r = ReducedFloat(t);
  switch (r.K) {
    case 0:
      return Decided(SineSeries(r.R));
    case 1:
      return Decided(CosineSeries(r.R));
    default:
      return Decided(-SineSeries(r.R));
  }
}

float CosineToFloat(float t) {
  if (const std::optional<float> fast = FastCosineToFloat(t)) {
    return *fast;
  }
  return Cosine(ExtendedReal(t)).ToFloat();
}

float SineToFloat(float t) {
  if (const std::optional<float> fast = FastSineToFloat(t)) {
    return *fast;
  }
  return Sine(ExtendedReal(t)).ToFloat();
}
