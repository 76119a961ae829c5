// sin and cos of our own: the light's floats where the double evaluation
// cannot decide them, and the palette's arguments, against the x87.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "extended_constants.h"
#include "extended_real.h"
#include "trigonometry.h"

namespace {

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Every float angle in [0, pi] whose cosine or sine the double evaluation
// leaves to the double-double one (found by the check over every angle), with
// the x87's (float) cosl(t) and (float) sinl(t).
struct PreciseAngle {
  float T;
  bool Cosine;  // whose value is undecided: the cosine's, else the sine's
  float Cos;
  float Sin;
};
constexpr PreciseAngle PreciseAngles[] = {
    {0x1.fffffep-13F, true, 0x1p+0F, 0x1.fffffep-13F},
    {0x1p-12F, true, 0x1p+0F, 0x1p-12F},
    {0x1.000002p-12F, true, 0x1.fffffep-1F, 0x1.000002p-12F},
    {0x1.bb67aep-12F, true, 0x1.fffffep-1F, 0x1.bb67aep-12F},
    {0x1.d12edp-12F, false, 0x1.fffffcp-1F, 0x1.d12edp-12F},
    {0x1.d12ed2p-12F, false, 0x1.fffffcp-1F, 0x1.d12edp-12F},
    {0x1.1e377ap-11F, true, 0x1.fffffap-1F, 0x1.1e377ap-11F},
    {0x1.250bfep-11F, false, 0x1.fffffap-1F, 0x1.250bfep-11F},
    {0x1.a6a58ep-11F, false, 0x1.fffff6p-1F, 0x1.a6a58ap-11F},
    {0x1.a8872ap-11F, true, 0x1.fffff6p-1F, 0x1.a88726p-11F},
    {0x1.f51a62p-11F, false, 0x1.fffffp-1F, 0x1.f51a5ep-11F},
    {0x1.0a403p-10F, false, 0x1.ffffeep-1F, 0x1.0a402ep-10F},
    {0x1.58a68cp-10F, true, 0x1.ffffe2p-1F, 0x1.58a686p-10F},
    {0x1.61246ep-10F, false, 0x1.ffffe2p-1F, 0x1.612468p-10F},
    {0x1.6fa6ecp-10F, true, 0x1.ffffep-1F, 0x1.6fa6e4p-10F},
    {0x1.d1ed56p-10F, true, 0x1.ffffccp-1F, 0x1.d1ed46p-10F},
    {0x1.83fac2p-9F, true, 0x1.ffff6cp-1F, 0x1.83fa9cp-9F},
    {0x1.869c24p-9F, true, 0x1.ffff6ap-1F, 0x1.869bfep-9F},
    {0x1.d3065ep-9F, true, 0x1.ffff2ap-1F, 0x1.d3061ep-9F},
    {0x1.dcfea2p-9F, false, 0x1.ffff22p-1F, 0x1.dcfe5ep-9F},
    {0x1.30d75ap-8F, true, 0x1.fffe94p-1F, 0x1.30d712p-8F},
    {0x1.e57bf6p-8F, false, 0x1.fffc68p-1F, 0x1.e57ad4p-8F},
    {0x1.20ffccp-7F, true, 0x1.fffae8p-1F, 0x1.20fed6p-7F},
    {0x1.ad543cp-7F, false, 0x1.fff4cp-1F, 0x1.ad5118p-7F},
    {0x1.c5db48p-7F, false, 0x1.fff36ep-1F, 0x1.c5d79p-7F},
    {0x1.c848c8p-7F, true, 0x1.fff34ap-1F, 0x1.c84502p-7F},
    {0x1.f2e64cp-7F, true, 0x1.fff0cep-1F, 0x1.f2e15cp-7F},
    {0x1.404b8cp-6F, false, 0x1.ffe6f4p-1F, 0x1.404654p-6F},
    {0x1.f9f7fep-6F, true, 0x1.ffc182p-1F, 0x1.f9e368p-6F},
    {0x1.0ca1d4p-5F, false, 0x1.ffb988p-1F, 0x1.0c958p-5F},
    {0x1.b141d4p-5F, true, 0x1.ff48bcp-1F, 0x1.b10e2p-5F},
    {0x1.589f8p-4F, true, 0x1.fe305ap-1F, 0x1.583772p-4F},
    {0x1.9eab2ep-4F, false, 0x1.fd60e4p-1F, 0x1.9df5f2p-4F},
    {0x1.a01ebap-4F, true, 0x1.fd5c3p-1F, 0x1.9f6794p-4F},
    {0x1.a45414p-4F, true, 0x1.fd4e76p-1F, 0x1.a39752p-4F},
    {0x1.c4dfap-4F, false, 0x1.fcdfaap-1F, 0x1.c3f38ep-4F},
    {0x1.1c8332p-3F, true, 0x1.fb113cp-1F, 0x1.1b9924p-3F},
    {0x1.bf4e1cp-3F, true, 0x1.f3d62p-1F, 0x1.bbc1dcp-3F},
    {0x1.41cddep-2F, true, 0x1.e6ecb8p-1F, 0x1.3c8888p-2F},
    {0x1.601ac4p-2F, false, 0x1.e20772p-1F, 0x1.5934fep-2F},
    {0x1.e64002p-2F, false, 0x1.c75a28p-1F, 0x1.d42e64p-2F},
    {0x1.e7061ep-2F, false, 0x1.c72cd4p-1F, 0x1.d4de8ap-2F},
    {0x1.ec680ap-2F, true, 0x1.c5efc4p-1F, 0x1.d9a5dep-2F},
    {0x1.fd825cp-2F, true, 0x1.c1eb04p-1F, 0x1.e8be94p-2F},
    {0x1.440c3ap-1F, true, 0x1.9cd4f4p-1F, 0x1.2ed7cep-1F},
    {0x1.0c4d4ap+0F, true, 0x1.ff3d7p-2F, 0x1.bb9fcap-1F},
    {0x1.0d67a4p+0F, false, 0x1.fb69a6p-2F, 0x1.bcb8aap-1F},
    {0x1.41f49cp+0F, false, 0x1.3b753p-2F, 0x1.e71962p-1F},
    {0x1.544ce4p+0F, true, 0x1.e9cb66p-3F, 0x1.f12464p-1F},
    {0x1.b6781cp+0F, true, -0x1.21c966p-3F, 0x1.fad93cp-1F},
    {0x1.21497ep+1F, true, -0x1.459d46p-1F, 0x1.8b1e8ep-1F},
    {0x1.3e42p+1F, false, -0x1.95fa2p-1F, 0x1.37f8dep-1F},
    {0x1.4b3ef8p+1F, true, -0x1.b37d88p-1F, 0x1.0d3e6p-1F},
};

TEST(LightAngles, WhereTheDoubleEvaluationCannotDecideTheDoubleDoubleGivesTheX87sFloats) {
  for (const PreciseAngle &a : PreciseAngles) {
    // Whether the double evaluation decides is its own affair; what it
    // decides must be right.
    const std::optional<float> fast = a.Cosine ? FastCosineToFloat(a.T) : FastSineToFloat(a.T);
    if (fast) {
      EXPECT_EQ(Bits(*fast), Bits(a.Cosine ? a.Cos : a.Sin)) << std::hexfloat << a.T;
    }
    EXPECT_EQ(Bits(CosineToFloat(a.T)), Bits(a.Cos)) << std::hexfloat << a.T;
    EXPECT_EQ(Bits(SineToFloat(a.T)), Bits(a.Sin)) << std::hexfloat << a.T;
  }
}

TEST(LightAngles, TheEndsAndTheQuarterTurnAreExact) {
  const float pi = Pi.ToFloat();  // just above pi
  EXPECT_EQ(Bits(CosineToFloat(0.0F)), Bits(1.0F));
  EXPECT_EQ(Bits(SineToFloat(0.0F)), Bits(0.0F));
  EXPECT_EQ(Bits(CosineToFloat(pi)), Bits(-1.0F));
  EXPECT_EQ(Bits(SineToFloat(pi)), Bits(-0x1.777a5cp-24F));  // sin(pi - t) = t - pi
  EXPECT_EQ(Bits(CosineToFloat((Pi / 2).ToFloat())), Bits(-0x1.777a5cp-25F));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

long double ToX87(const ExtendedReal &value) {
  const long double magnitude =
      std::ldexp(static_cast<long double>(value.Significand()), value.Exponent() - 63);
  return value.Negative() ? -magnitude : magnitude;
}

TEST(LightAnglesAgainstX87, AHundredThousandRandomAnglesGiveTheX87sFloats) {
  std::mt19937 random(11);
  const std::uint32_t last = Bits(Pi.ToFloat());
  for (int i = 0; i < 100000; ++i) {
    // Uniform in the bits, so small angles too, and uniform in the angle.
    const float t = i % 2 == 0
                        ? std::bit_cast<float>(static_cast<std::uint32_t>(random() % (last + 1)))
                        : std::uniform_real_distribution<float>(0.0F, 3.1415927F)(random);
    ASSERT_EQ(Bits(CosineToFloat(t)), Bits(static_cast<float>(cosl(t)))) << std::hexfloat << t;
    ASSERT_EQ(Bits(SineToFloat(t)), Bits(static_cast<float>(sinl(t)))) << std::hexfloat << t;
  }
}

// The palette's sines (of pi / 4 + p, pi / 4 + p + 2 pi / 3, pi / 4 + p - 2 pi / 3
// for p = i 2 pi / 17 as a float) and square roots (of s = 1 - i / 16).
TEST(PaletteAgainstX87, SinesAndRootsOfEveryBandAreTheX87s) {
  for (int i = 0; i < 17; ++i) {
    const float s = (1 - ExtendedReal(i) / 16).ToFloat();
    EXPECT_EQ(ToX87(Sqrt(ExtendedReal(s))), sqrtl(s)) << i;
    const ExtendedReal p((ExtendedReal(i) * TwoPi / 17).ToFloat());
    const ExtendedReal es(s);
    const struct {
      ExtendedReal Argument;
      ExtendedReal Divisor;
    } factors[] = {{QuarterPi + p + TwoThirdsPi, ExtendedReal(1.5)},
                   {QuarterPi + p - TwoThirdsPi, 2},
                   {QuarterPi + p, 1}};
    for (const auto &f : factors) {
      const long double x87 = sinl(ToX87(f.Argument));
      const ExtendedReal ours = Sine(f.Argument);
      // Ours is rounded once from the true sine; the x87's reduction by its
      // own 66-bit pi can leave it one unit of the last place away.
      EXPECT_LE(std::fabs(ToX87(ours) - x87), std::ldexp(1.0L, ours.Exponent() - 63)) << i;
      // The factor, a float, is the x87's all the same.
      EXPECT_EQ(Bits((ours * es / f.Divisor + 1).ToFloat()),
                Bits(static_cast<float>(x87 * s / ToX87(f.Divisor) + 1.0L)))
          << i;
    }
  }
}

#endif

}  // namespace
