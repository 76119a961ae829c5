// Extended precision of our own: a sign, a binary exponent and a 64-bit
// significand, rounded to nearest with ties to even, the way the x87 numeric
// unit computes with its default control word. Every operation forms its
// result exactly, or exactly but for a sticky bit that stands for everything
// below its last 128 bits, and rounds it once: the same bits on every machine
// with a C++ compiler, whatever its own widest floating type is.
//
// Deliberately left out: the x87's exponent limits. The exponent here is an
// int with no overflow or underflow, so there are no extended infinities from
// overflow and no extended subnormals; the landscape's values (floats, their
// sums, products and quotients) lie some 16,000 binary orders of magnitude
// inside either limit. Infinities and NaNs come only from float or double
// inputs, and are carried through by double arithmetic.
#pragma once

#include <bit>
#include <cfloat>
#include <concepts>
#include <cstdint>

#include "bit_cast.h"
#include "wide_integer.h"

// Every operation here and in the trigonometry rests on double arithmetic
// that rounds each result to a double. The x87 (32-bit x86 without SSE2)
// keeps them wider, and the double-double sums and products lose their
// exactness.
static_assert(FLT_EVAL_METHOD == 0,
              "float and double arithmetic must be evaluated in their own precision "
              "(FLT_EVAL_METHOD 0): on 32-bit x86, build with -msse2 -mfpmath=sse");

class ExtendedReal {
 public:
  // 128-bit sums, products and quotients.
  using Wide = wide::UInt128;

  // +0.
  constexpr ExtendedReal() = default;
  // Exact: every float, double and 64-bit integer is an extended value.
  // Integers convert implicitly (so that 2 * r reads as written), floating
  // point values only when asked, so that no double slips in through an int.
  template <std::integral Integer>
  constexpr ExtendedReal(Integer value) {  // NOLINT(google-explicit-constructor)
    if (value == 0) {
      return;
    }
    negative_ = value < 0;
    const auto wide = static_cast<std::uint64_t>(value);
    FromMagnitude(negative_ ? 0 - wide : wide, 63);
  }
  constexpr explicit ExtendedReal(float value) {
    const auto bits = BitCast<std::uint32_t>(value);
    negative_ = (bits >> 31U) != 0;
    const int field = static_cast<int>((bits >> 23U) & 0xFFU);
    const std::uint32_t fraction = bits & 0x7FFFFFU;
    if (field == 0xFF) {
      SetSpecial(static_cast<double>(value));
    } else if (field == 0) {
      if (fraction != 0) {
        FromMagnitude(fraction, -149 + 63);
      }
    } else {
      FromMagnitude(fraction | 0x800000U, field - 150 + 63);
    }
  }
  constexpr explicit ExtendedReal(double value) {
    const auto bits = BitCast<std::uint64_t>(value);
    negative_ = (bits >> 63U) != 0;
    const int field = static_cast<int>((bits >> 52U) & 0x7FFU);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFULL;
    if (field == 0x7FF) {
      SetSpecial(value);
    } else if (field == 0) {
      if (fraction != 0) {
        FromMagnitude(fraction, -1074 + 63);
      }
    } else {
      FromMagnitude(fraction | 0x10000000000000ULL, field - 1075 + 63);
    }
  }

  // (-1)^negative x significand x 2^(exponent - 63): exponent is that of the
  // top bit, which must be set (or the significand 0, for a zero).
  static constexpr ExtendedReal FromParts(bool negative, int exponent, std::uint64_t significand) {
    ExtendedReal r;
    r.negative_ = negative;
    r.significand_ = significand;
    r.exponent_ = significand == 0 ? 0 : exponent;
    return r;
  }

  [[nodiscard]] constexpr bool Negative() const { return negative_; }
  [[nodiscard]] constexpr int Exponent() const { return exponent_; }  // of the top bit
  [[nodiscard]] constexpr std::uint64_t Significand() const { return significand_; }
  [[nodiscard]] constexpr bool IsZero() const { return significand_ == 0 && !Special(); }

  // Rounded to nearest, ties to even; too large gives infinity, tiny a subnormal or zero.
  [[nodiscard]] constexpr float ToFloat() const {
    if (Special()) {
      return static_cast<float>(SpecialValue());
    }
    return BitCast<float>(static_cast<std::uint32_t>(Pack(24, 127, 8)));
  }
  [[nodiscard]] constexpr double ToDouble() const {
    if (exponent_ >= -1022 && exponent_ <= 1023 && significand_ != 0) {
      // A normal double: the top 53 bits, the hidden one carried into the
      // exponent field (so that rounding up carries on into it), rounded by
      // the 11 below, ties to even: rest + 0x3FF + odd reaches 0x800 exactly
      // when rest is over 0x400, or 0x400 with an odd last bit. Without a
      // branch, which would be mispredicted half the time.
      const std::uint64_t kept = significand_ >> 11U;
      const std::uint64_t rest = significand_ & 0x7FFU;
      const std::uint64_t up = (rest + 0x3FFU + (kept & 1U)) >> 11U;
      const std::uint64_t sign = static_cast<std::uint64_t>(negative_ ? 1 : 0) << 63U;
      return BitCast<double>(sign |
                             ((static_cast<std::uint64_t>(exponent_ + 1022) << 52U) + kept + up));
    }
    if (Special()) {
      return SpecialValue();
    }
    return BitCast<double>(Pack(53, 1023, 11));
  }
  // Cut toward zero. A NaN, an infinity or a value no 64-bit integer holds
  // gives -2^63, as the x87 does (its integer indefinite).
  [[nodiscard]] constexpr std::int64_t Truncate() const {
    if (significand_ == 0 || exponent_ < 0) {
      return 0;
    }
    if (exponent_ > 62) {
      return Indefinite;
    }
    return Signed(significand_ >> (63 - exponent_));
  }
  // Rounded to the nearest integer, halves to the even one; out of range as
  // Truncate.
  [[nodiscard]] constexpr std::int64_t RoundHalfEven() const {
    if (significand_ == 0 || exponent_ < -1) {
      return 0;
    }
    if (exponent_ > 62) {
      return Indefinite;
    }
    // The value as a fixed-point number with 64 bits below the point.
    const Wide fixed = static_cast<Wide>(significand_) << (exponent_ + 1);
    auto whole = static_cast<std::uint64_t>(fixed >> 64U);
    const auto part = static_cast<std::uint64_t>(fixed);
    constexpr std::uint64_t Half = 1ULL << 63U;
    if (part > Half || (part == Half && (whole & 1U) != 0)) {
      ++whole;
    }
    return Signed(whole);
  }

  constexpr ExtendedReal operator-() const {
    ExtendedReal r = *this;
    r.negative_ = !negative_;
    if (Special()) {
      r.significand_ ^= 1ULL << 63U;  // the double's sign bit
    }
    return r;
  }

  friend constexpr ExtendedReal operator+(const ExtendedReal &a, const ExtendedReal &b) {
    return Sum(a, b);
  }
  friend constexpr ExtendedReal operator-(const ExtendedReal &a, const ExtendedReal &b) {
    return Sum(a, -b);
  }

  friend constexpr ExtendedReal operator*(const ExtendedReal &a, const ExtendedReal &b) {
    if (a.Special() || b.Special()) {
      return FromDouble(a.ToDouble() * b.ToDouble());
    }
    const bool negative = a.negative_ != b.negative_;
    if (a.significand_ == 0 || b.significand_ == 0) {
      return Zero(negative);
    }
    // Exact: 127 or 128 bits.
    const Wide product = static_cast<Wide>(a.significand_) * b.significand_;
    return Rounded(negative, a.exponent_ + b.exponent_ + 1, product);
  }

  friend constexpr ExtendedReal operator/(const ExtendedReal &a, const ExtendedReal &b) {
    if (a.Special() || b.Special() || b.significand_ == 0) {
      return FromDouble(a.ToDouble() / b.ToDouble());
    }
    const bool negative = a.negative_ != b.negative_;
    if (a.significand_ == 0) {
      return Zero(negative);
    }
    if (b.significand_ == 1ULL << 63U) {
      // A power of two: exact, and far cheaper than the wide division.
      return FromParts(negative, a.exponent_ - b.exponent_, a.significand_);
    }
    // The quotient's 64 or 65 leading bits and an exact remainder: the
    // remainder over the divisor is the fraction below the quotient's last bit.
    const Wide numerator = static_cast<Wide>(a.significand_) << 64U;
    const Wide quotient = numerator / b.significand_;
    const auto remainder = static_cast<std::uint64_t>(numerator % b.significand_);
    int exponent = a.exponent_ - b.exponent_ - 1;
    std::uint64_t q = 0;
    bool above = false;  // the fraction over 1/2
    bool half = false;   // exactly 1/2
    if ((quotient >> 64U) != 0) {
      ++exponent;
      q = static_cast<std::uint64_t>(quotient >> 1U);
      half = (quotient & 1U) != 0 && remainder == 0;
      above = (quotient & 1U) != 0 && remainder != 0;
    } else {
      q = static_cast<std::uint64_t>(quotient);
      // 2 remainder against the divisor, without overflow.
      const Wide twice = static_cast<Wide>(remainder) << 1U;
      half = twice == b.significand_;
      above = twice > b.significand_;
    }
    if (above || (half && (q & 1U) != 0)) {
      if (++q == 0) {
        q = 1ULL << 63U;
        ++exponent;
      }
    }
    return FromParts(negative, exponent, q);
  }

  // The square root, rounded once; of a negative value, a NaN.
  friend constexpr ExtendedReal Sqrt(const ExtendedReal &a) {
    if (a.Special() || (a.negative_ && a.significand_ != 0)) {
      return FromDouble(a.negative_ && a.significand_ != 0 ? -__builtin_nan("") : a.SpecialValue());
    }
    if (a.significand_ == 0) {
      return a;  // keeps the sign of zero
    }
    // A 128-bit integer m, with the value = m x 2^(2k): its integer root r
    // has 64 bits, and m - r^2 tells how the rest compares with a half.
    const int shift = ((a.exponent_ - 63) & 1) != 0 ? 63 : 64;  // odd exponent minus 63 + 63
    const Wide m = static_cast<Wide>(a.significand_) << shift;
    const int exponent = (a.exponent_ - 63 - shift) / 2 + 63;
    std::uint64_t r = IntegerSquareRoot(m);
    const Wide rest = m - static_cast<Wide>(r) * r;
    // sqrt(m) > r + 1/2 exactly when m - r^2 > r (it is never equal to r + 1/2).
    int e = exponent;
    if (rest > r) {
      if (++r == 0) {
        r = 1ULL << 63U;
        ++e;
      }
    }
    return FromParts(false, e, r);
  }

  friend constexpr bool operator==(const ExtendedReal &a, const ExtendedReal &b) {
    if (a.Special() || b.Special()) {
      return a.ToDouble() == b.ToDouble();
    }
    if (a.significand_ == 0 || b.significand_ == 0) {
      return a.significand_ == b.significand_;
    }
    return a.negative_ == b.negative_ && a.exponent_ == b.exponent_ &&
           a.significand_ == b.significand_;
  }
  friend constexpr bool operator<(const ExtendedReal &a, const ExtendedReal &b) {
    if (a.Special() || b.Special()) {
      return a.ToDouble() < b.ToDouble();
    }
    if (a.significand_ == 0 && b.significand_ == 0) {
      return false;
    }
    if (a.significand_ == 0 || b.significand_ == 0 || a.negative_ != b.negative_) {
      return b.significand_ == 0 ? a.negative_ : !b.negative_;
    }
    const bool smaller =
        a.exponent_ != b.exponent_ ? a.exponent_ < b.exponent_ : a.significand_ < b.significand_;
    const bool larger =
        a.exponent_ != b.exponent_ ? a.exponent_ > b.exponent_ : a.significand_ > b.significand_;
    return a.negative_ ? larger : smaller;
  }
  friend constexpr bool operator>(const ExtendedReal &a, const ExtendedReal &b) { return b < a; }
  friend constexpr bool operator<=(const ExtendedReal &a, const ExtendedReal &b) {
    return a < b || a == b;
  }
  friend constexpr bool operator>=(const ExtendedReal &a, const ExtendedReal &b) { return b <= a; }

  // The neighbour toward plus or minus infinity; zero's are taken to be the
  // x87's least subnormals, +-2^-16445.
  [[nodiscard]] constexpr ExtendedReal NextUp() const {
    return significand_ == 0 ? FromParts(false, -16445, 1ULL << 63U) : Step(!negative_);
  }
  [[nodiscard]] constexpr ExtendedReal NextDown() const {
    return significand_ == 0 ? FromParts(true, -16445, 1ULL << 63U) : Step(negative_);
  }

 private:
  static constexpr int SpecialExponent = 1 << 30;
  static constexpr std::int64_t Indefinite = -0x7FFFFFFFFFFFFFFF - 1;

  [[nodiscard]] constexpr bool Special() const { return exponent_ == SpecialExponent; }
  [[nodiscard]] constexpr double SpecialValue() const { return BitCast<double>(significand_); }

  // An infinity or NaN keeps its double's bits in the significand.
  constexpr void SetSpecial(double value) {
    exponent_ = SpecialExponent;
    significand_ = BitCast<std::uint64_t>(value);
  }
  static constexpr ExtendedReal FromDouble(double value) { return ExtendedReal(value); }
  static constexpr ExtendedReal Zero(bool negative) {
    ExtendedReal r;
    r.negative_ = negative;
    return r;
  }

  // magnitude x 2^(exponent - 63), normalised (magnitude is not 0).
  constexpr void FromMagnitude(std::uint64_t magnitude, int exponent) {
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    exponent_ = exponent - shift;
  }

  // Modulo 2^64: a magnitude of 2^63 (rounded up to it) gives -2^63 either way.
  [[nodiscard]] constexpr std::int64_t Signed(std::uint64_t magnitude) const {
    return static_cast<std::int64_t>(negative_ ? 0 - magnitude : magnitude);
  }

  // wide x 2^(exponent - 127), wide not 0, rounded once to 64 bits. wide is
  // exact, or its lowest bit is a sticky bit standing for all that lies below.
  static constexpr ExtendedReal Rounded(bool negative, int exponent, Wide wide) {
    const int shift = std::countl_zero(static_cast<std::uint64_t>(wide >> 64U)) +
                      ((wide >> 64U) == 0 ? std::countl_zero(static_cast<std::uint64_t>(wide)) : 0);
    wide <<= shift;
    exponent -= shift;
    auto q = static_cast<std::uint64_t>(wide >> 64U);
    const auto rest = static_cast<std::uint64_t>(wide);
    constexpr std::uint64_t Half = 1ULL << 63U;
    if (rest > Half || (rest == Half && (q & 1U) != 0)) {
      if (++q == 0) {
        q = Half;
        ++exponent;
      }
    }
    ExtendedReal r;
    r.negative_ = negative;
    r.significand_ = q;
    r.exponent_ = exponent;
    return r;
  }

  static constexpr ExtendedReal Sum(ExtendedReal a, ExtendedReal b) {
    if (a.Special() || b.Special()) {
      return FromDouble(a.ToDouble() + b.ToDouble());
    }
    if (b.significand_ == 0) {
      // x + 0 is x, and -0 + -0 is -0; +0 - +0 is +0.
      if (a.significand_ == 0) {
        return Zero(a.negative_ && b.negative_);
      }
      return a;
    }
    if (a.significand_ == 0) {
      return b;
    }
    if (a.exponent_ < b.exponent_ ||
        (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
      const ExtendedReal t = a;
      a = b;
      b = t;
    }
    // a's significand at bits 126..63, b's shifted right by the gap; what
    // falls off the end is kept as one sticky bit at the bottom, which is far
    // below where the result is rounded (the result loses at most one bit
    // to cancellation when the gap is more than one, none of the sticky's).
    const int gap = a.exponent_ - b.exponent_;
    const Wide wa = static_cast<Wide>(a.significand_) << 63U;
    Wide wb = static_cast<Wide>(b.significand_) << 63U;
    if (gap >= 127) {
      wb = 1;
    } else if (gap > 0) {
      const bool lost = (wb & ((static_cast<Wide>(1) << gap) - 1)) != 0;
      wb = (wb >> gap) | static_cast<Wide>(lost ? 1 : 0);
    }
    if (a.negative_ == b.negative_) {
      return Rounded(a.negative_, a.exponent_ + 1, wa + wb);
    }
    const Wide difference = wa - wb;
    if (difference == 0) {
      return Zero(false);
    }
    return Rounded(a.negative_, a.exponent_ + 1, difference);
  }

  // The bits of the nearest float (digits 24) or double (53), with their
  // exponent bias and exponent width; a value below the least normal one
  // keeps fewer digits.
  [[nodiscard]] constexpr std::uint64_t Pack(int digits, int bias, int exponentBits) const {
    const std::uint64_t sign = static_cast<std::uint64_t>(negative_ ? 1 : 0)
                               << (digits - 1 + exponentBits);
    if (significand_ == 0) {
      return sign;
    }
    const std::uint64_t infinity = ((1ULL << exponentBits) - 1) << (digits - 1);
    int field = exponent_ + bias;
    int drop = 64 - digits;  // bits of the significand that do not fit
    if (field <= 0) {
      drop += 1 - field;
      field = 0;
    } else if (field >= (1 << exponentBits) - 1) {
      return sign | infinity;
    }
    if (drop > 65) {
      return sign;  // below half the least subnormal
    }
    // The significand as a fixed-point number with 64 bits below the cut.
    const Wide fixed = (static_cast<Wide>(significand_) << 64U) >> drop;
    auto kept = static_cast<std::uint64_t>(fixed >> 64U);
    const auto rest = static_cast<std::uint64_t>(fixed);
    constexpr std::uint64_t Half = 1ULL << 63U;
    if (rest > Half || (rest == Half && (kept & 1U) != 0)) {
      ++kept;  // a carry runs into the exponent, up to infinity
    }
    // kept holds the hidden bit for normal values: take it off the field's count.
    const std::uint64_t body =
        field == 0 ? kept : (static_cast<std::uint64_t>(field - 1) << (digits - 1)) + kept;
    return sign | (body >= infinity ? infinity : body);
  }

  // 64-bit integer root of m in [2^126, 2^128): a double estimate, then Newton.
  static constexpr std::uint64_t IntegerSquareRoot(Wide m) {
    std::uint64_t r = 0xFFFFFFFFFFFFFFFFULL;
    // Newton from above converges monotonically to floor(sqrt(m)).
    if (!std::is_constant_evaluated()) {
      const double estimate = __builtin_sqrt(static_cast<double>(m));
      // The estimate lies within 2^-50 of the root; start a little above it.
      const double start = estimate * (1.0 + 0x1p-40);
      // In two steps above 2^63, which converts as a signed integer would not
      // (some compilers' conversion raises an invalid operation there).
      r = start >= 0x1p64   ? 0xFFFFFFFFFFFFFFFFULL
          : start >= 0x1p63 ? static_cast<std::uint64_t>(start - 0x1p63) | 1ULL << 63U
                            : static_cast<std::uint64_t>(start);
    }
    for (;;) {
      const std::uint64_t next = static_cast<std::uint64_t>((r + m / r) >> 1U);
      if (next >= r) {
        return r;
      }
      r = next;
    }
  }

  [[nodiscard]] constexpr ExtendedReal Step(bool awayFromZero) const {
    ExtendedReal r = *this;
    if (awayFromZero) {
      if (++r.significand_ == 0) {
        r.significand_ = 1ULL << 63U;
        ++r.exponent_;
      }
    } else if (r.significand_ == (1ULL << 63U)) {
      r.significand_ = ~0ULL;
      --r.exponent_;
    } else {
      --r.significand_;
    }
    return r;
  }

  std::uint64_t significand_ = 0;
  int exponent_ = 0;
  bool negative_ = false;
};
