// ExtendedReal, bit for bit: against the x87's own long double where the
// machine has one, and everywhere against values worked out by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "extended_constants.h"
#include "extended_real.h"
#include "word_fraction.h"

namespace {

std::string Text(const ExtendedReal &value) {
  char text[48];
  std::snprintf(text, sizeof text, "%s0x%016llxp%d", value.Negative() ? "-" : "+",
                static_cast<unsigned long long>(value.Significand()), value.Exponent());
  return text;
}

bool Same(const ExtendedReal &a, const ExtendedReal &b) {
  return a.Negative() == b.Negative() && a.Significand() == b.Significand() &&
         (a.Significand() == 0 || a.Exponent() == b.Exponent());
}

TEST(ExtendedReal, RoundsHalfwaySumsToEvenAndKeepsWhatLiesFarBelow) {
  const ExtendedReal one(1);
  const ExtendedReal halfUlp = ExtendedReal::FromParts(false, -64, 1ULL << 63U);  // 2^-64
  const ExtendedReal odd = one.NextUp();                                          // 1 + 2^-63
  const struct {
    ExtendedReal Sum;
    ExtendedReal Expected;
  } cases[] = {
      {one + halfUlp, one},                           // a tie: to the even 1
      {odd + halfUlp, odd.NextUp()},                  // a tie: to the even 1 + 2^-62
      {one + (halfUlp + halfUlp), odd},               // 2^-64 twice is 2^-63
      {one + halfUlp.NextUp(), odd},                  // just over a tie: up
      {odd + halfUlp.NextDown(), odd},                // just under a tie: down
      {one - halfUlp / 2, one},                       // 1 - 2^-65: a tie below 1, to even 1
      {one - halfUlp / 2 / 1024 / 1024 / 1024, one},  // 150 binary places below: no effect
      {ExtendedReal(3) - ExtendedReal(3), ExtendedReal()},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(Same(c.Sum, c.Expected)) << Text(c.Sum) << " not " << Text(c.Expected);
  }
  // 2^-64 + 2^-gap, one operand: a bit far below a tie decides it, up to
  // where the sum's window ends and it survives only as the sticky bit.
  const ExtendedReal even = odd.NextUp();  // 1 + 2^-62
  for (int gap = 65; gap <= 127; ++gap) {
    const ExtendedReal over =
        ExtendedReal::FromParts(false, -64, 1ULL << 63U | 1ULL << (127 - gap));
    EXPECT_TRUE(Same(one + over, odd)) << gap;
    EXPECT_TRUE(Same(even - over, odd)) << gap;
  }
}

TEST(ExtendedReal, ConvertsToFloatAndIntegersAsDefined) {
  constexpr std::int64_t Indefinite = -0x7FFFFFFFFFFFFFFF - 1;
  const struct {
    ExtendedReal Value;
    float Float;
    std::int64_t Truncated;
    std::int64_t Rounded;
  } cases[] = {
      {ExtendedReal(2.5), 2.5F, 2, 2},
      {ExtendedReal(3.5), 3.5F, 3, 4},
      {ExtendedReal(-2.5), -2.5F, -2, -2},
      {ExtendedReal(0.5), 0.5F, 0, 0},
      {ExtendedReal(0.5).NextUp(), 0.5F, 0, 1},
      {ExtendedReal(-0.75), -0.75F, 0, -1},
      {ExtendedReal(1 + 0x1p-24), 1.0F, 1, 1},  // a float tie, to even
      {ExtendedReal(1 + 0x1p-24).NextUp(), 1.0F + 0x1p-23F, 1, 1},
      {ExtendedReal(1 + 0x1p-23 + 0x1p-24), 1.0F + 0x1p-22F, 1, 1},
      {ExtendedReal(0x1p-150), 0.0F, 0, 0},  // half the least subnormal
      {ExtendedReal(0x1p-150).NextUp(), 0x1p-149F, 0, 0},
      {ExtendedReal(0x1.8p-149), 0x1p-148F, 0, 0},       // a subnormal tie, to even
      {ExtendedReal(0x1.fffffep-127), 0x1p-126F, 0, 0},  // rounds up into the normals
      // Past the largest float; what no 64-bit integer holds gives the x87's
      // integer indefinite, -2^63.
      {ExtendedReal(0x1.ffffffp+127), __builtin_inff(), Indefinite, Indefinite},
      {ExtendedReal(16777217), 16777216.0F, 16777217, 16777217},
      {ExtendedReal(-0.0), -0.0F, 0, 0},
      {ExtendedReal(-0x1p63), -0x1p63F, Indefinite, Indefinite},  // exactly -2^63
      {ExtendedReal(0x1p63), 0x1p63F, Indefinite, Indefinite},
      {ExtendedReal::FromParts(false, 62, ~0ULL), 0x1p63F, 0x7FFFFFFFFFFFFFFF, Indefinite},
      {ExtendedReal(-__builtin_inf()), -__builtin_inff(), Indefinite, Indefinite},
      {ExtendedReal(__builtin_nan("")), __builtin_nanf(""), Indefinite, Indefinite},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.Value.ToFloat()),
              std::bit_cast<std::uint32_t>(c.Float))
        << Text(c.Value);
    EXPECT_EQ(c.Value.Truncate(), c.Truncated) << Text(c.Value);
    EXPECT_EQ(c.Value.RoundHalfEven(), c.Rounded) << Text(c.Value);
  }
}

TEST(ExtendedReal, ConstantsAreTheRealNumbersRoundedOnce) {
  // pi's binary digits run c90fdaa2 2168c234 c4c6...: the 65th is a one, so up.
  EXPECT_EQ(Pi.Significand(), 0xC90FDAA22168C235ULL);
  EXPECT_TRUE(Same(TwoPi, 2 * Pi));
  EXPECT_TRUE(Same(QuarterPi, Pi / 4));
  EXPECT_TRUE(Same(TwoThirdsPi, 2 * Pi / 3));
  EXPECT_TRUE(Same(OneThird, ExtendedReal(1) / 3));
  EXPECT_TRUE(Same(Sqrt(ExtendedReal(4)), ExtendedReal(2)));
}

TEST(WordFraction, IsTheQuotientRoundedOnceForEveryKindOfWord) {
  std::vector<std::uint32_t> words = {0,           1,           2,           3,
                                      0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFEU, 0xFFFFFFFFU};
  for (int bit = 0; bit < 32; ++bit) {
    words.push_back(1U << bit);
    words.push_back((1U << bit) - 1);
    words.push_back(~(1U << bit));
  }
  std::mt19937 random(5);
  for (int i = 0; i < 200000; ++i) {
    words.push_back(static_cast<std::uint32_t>(random()));
  }
  for (const std::uint32_t w : words) {
    ASSERT_TRUE(Same(WordFraction(w), WordFractionByDivision(w))) << w;
  }
  EXPECT_TRUE(Same(WordFraction(0xFFFFFFFFU), ExtendedReal(1)));
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// The x87's own arithmetic: the long double of this machine.
long double ToX87(const ExtendedReal &value) {
  if (value.Significand() == 0) {
    return value.Negative() ? -0.0L : 0.0L;
  }
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t significand = value.Significand();
  const auto field =
      static_cast<std::uint16_t>((value.Exponent() + 16383) | (value.Negative() ? 0x8000 : 0));
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &field, 2);
  long double x = 0;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

ExtendedReal FromX87(long double x) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &x, sizeof x);
  std::uint64_t significand = 0;
  std::uint16_t field = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&field, bytes + 8, 2);
  if (significand == 0) {
    return (field & 0x8000) != 0 ? -ExtendedReal() : ExtendedReal();
  }
  return ExtendedReal::FromParts((field & 0x8000) != 0, (field & 0x7FFF) - 16383, significand);
}

// Operands of every kind the rounding meets: random digits at exponent gaps
// of 0 to 140, near equals (cancellation), short significands whose sums and
// products land exactly on ties, and half a unit of the other's last place
// with one more bit far below it, next to powers of two too (where that bit
// alone, kept as a sticky bit, decides a sum's rounding).
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}
  std::pair<ExtendedReal, ExtendedReal> Next() {
    auto a = Random(static_cast<int>(random_() % 41) - 20);
    ExtendedReal b;
    switch (random_() % 6) {
      case 5:  // a tie but for a bit far below it
        if (random_() % 2 == 0) {
          a = ExtendedReal::FromParts(a.Negative(), a.Exponent(), 1ULL << 63U);
        }
        b = ExtendedReal::FromParts(
            random_() % 2 == 0, a.Exponent() - 64 - static_cast<int>(random_() % 3),
            1ULL << 63U | (random_() % 4 != 0 ? 1ULL << (random_() % 63) : 0));
        break;
      case 0:  // close to a, either sign: cancellation
        b = ExtendedReal::FromParts(
            random_() % 2 == 0, a.Exponent() - static_cast<int>(random_() % 2),
            (a.Significand() ^ (random_() >> (random_() % 64))) | (1ULL << 63U));
        break;
      case 1:  // few digits, so that exact results end on a half
        b = ExtendedReal::FromParts(random_() % 2 == 0,
                                    a.Exponent() - static_cast<int>(random_() % 70),
                                    (random_() | 1ULL << 63U) & ~((1ULL << (random_() % 64)) - 1));
        break;
      default:
        b = Random(a.Exponent() - static_cast<int>(random_() % 141));
        break;
    }
    return random_() % 2 == 0 ? std::pair{a, b} : std::pair{b, a};
  }

 private:
  ExtendedReal Random(int exponent) {
    std::uint64_t digits = random_() | 1ULL << 63U;
    if (random_() % 4 == 0) {
      digits &= ~((1ULL << (random_() % 64)) - 1);  // trailing zeros
    }
    return ExtendedReal::FromParts(random_() % 2 == 0, exponent, digits);
  }
  std::mt19937_64 random_;
};

struct Operation {
  const char *Name;
  std::function<ExtendedReal(const ExtendedReal &, const ExtendedReal &)> Ours;
  std::function<long double(long double, long double)> X87;
};

TEST(ExtendedRealAgainstX87, EveryOperationRoundsAsTheX87DoesForAMillionPairs) {
  const Operation operations[] = {
      {"+", [](auto &a, auto &b) { return a + b; },
       [](long double a, long double b) { return a + b; }},
      {"-", [](auto &a, auto &b) { return a - b; },
       [](long double a, long double b) { return a - b; }},
      {"*", [](auto &a, auto &b) { return a * b; },
       [](long double a, long double b) { return a * b; }},
      {"/", [](auto &a, auto &b) { return a / b; },
       [](long double a, long double b) { return a / b; }},
      {"sqrt", [](auto &a, auto &) { return Sqrt(a.Negative() ? -a : a); },
       [](long double a, long double) { return __builtin_sqrtl(a < 0 ? -a : a); }},
  };
  for (const Operation &op : operations) {
    Operands operands(std::hash<std::string>{}(op.Name));
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 5; ++i) {
      const auto [a, b] = operands.Next();
      const ExtendedReal ours = op.Ours(a, b);
      const ExtendedReal x87 = FromX87(op.X87(ToX87(a), ToX87(b)));
      if (!Same(ours, x87)) {
        ++failures;
        ADD_FAILURE() << Text(a) << " " << op.Name << " " << Text(b) << " = " << Text(ours)
                      << ", the x87 says " << Text(x87);
      }
    }
  }
}

TEST(ExtendedRealAgainstX87, ConvertsFloatsAndIntegersInAndOutAsTheX87Does) {
  std::mt19937_64 random(9);
  for (int i = 0; i < 1000000; ++i) {
    // Floats of every exponent, subnormals included, and their extended neighbours.
    const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0xFF7FFFFFU);
    ASSERT_EQ(ToX87(ExtendedReal(f)), static_cast<long double>(f)) << f;
    const auto d = std::bit_cast<double>(random() & 0xFFEFFFFFFFFFFFFFULL);
    ASSERT_EQ(ToX87(ExtendedReal(d)), static_cast<long double>(d)) << d;
    const auto n = static_cast<std::int64_t>(random()) >> (random() % 64);
    ASSERT_EQ(ToX87(ExtendedReal(n)), static_cast<long double>(n)) << n;
    // To float: around float ties, and down into the subnormals.
    const ExtendedReal e = ExtendedReal::FromParts(
        random() % 2 == 0, static_cast<int>(random() % 300) - 160,
        random() % 3 == 0 ? (random() | 1ULL << 63U) & ~0xFFFFFFFFFFULL : random() | 1ULL << 63U);
    for (const ExtendedReal &v : {e, e.NextUp(), e.NextDown()}) {
      const long double x = ToX87(v);
      ASSERT_EQ(std::bit_cast<std::uint32_t>(v.ToFloat()),
                std::bit_cast<std::uint32_t>(static_cast<float>(x)))
          << Text(v);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(v.ToDouble()),
                std::bit_cast<std::uint64_t>(static_cast<double>(x)))
          << Text(v);
      if (v.Exponent() < 62) {
        ASSERT_EQ(v.Truncate(), static_cast<std::int64_t>(x)) << Text(v);
        ASSERT_EQ(v.RoundHalfEven(), __builtin_llrintl(x)) << Text(v);
      }
    }
  }
}

TEST(ExtendedRealAgainstX87, ConstantsHaveTheBitsOfTheX87s) {
  constexpr long double X87Pi = 3.14159265358979323846264338327950288L;
  EXPECT_EQ(ToX87(Pi), X87Pi);
  EXPECT_EQ(ToX87(TwoPi), 2.0L * X87Pi);
  EXPECT_EQ(ToX87(QuarterPi), X87Pi / 4.0L);
  EXPECT_EQ(ToX87(TwoThirdsPi), 2.0L * X87Pi / 3.0L);
  EXPECT_EQ(ToX87(OneThird), 1.0L / 3.0L);
  for (std::uint32_t w : {1U, 3U, 12345U, 0x80000001U, 0xFFFFFFFEU}) {
    EXPECT_EQ(ToX87(WordFraction(w)), static_cast<long double>(w) / 4294967295.0L) << w;
  }
}

#endif

}  // namespace
