// An unsigned 128-bit integer for the extended type's exact sums, products,
// quotients and roots. The compiler's own where it has one (GCC and Clang on
// 64-bit machines); elsewhere (32-bit machines) two 64-bit halves that give
// the same results, so the same bits. Only what reals/ needs: +, -, *, /, %
// and the shifts, all modulo 2^128, comparisons, and explicit conversions
// to a 64-bit integer (the low half) and to a double (an estimate only).
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace wide {

class Portable {
 public:
  constexpr Portable() = default;
  constexpr Portable(std::uint64_t low) : low_(low) {}  // NOLINT(google-explicit-constructor)
  constexpr Portable(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  [[nodiscard]] constexpr std::uint64_t High() const { return high_; }
  [[nodiscard]] constexpr std::uint64_t Low() const { return low_; }

  constexpr explicit operator std::uint64_t() const { return low_; }
  // Within a rounding or two of the value: for a first guess.
  constexpr explicit operator double() const {
    return static_cast<double>(high_) * 0x1p64 + static_cast<double>(low_);
  }

  friend constexpr bool operator==(const Portable &a, const Portable &b) = default;
  friend constexpr std::strong_ordering operator<=>(const Portable &a, const Portable &b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  friend constexpr Portable operator+(const Portable &a, const Portable &b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1U : 0U), low};
  }
  friend constexpr Portable operator-(const Portable &a, const Portable &b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1U : 0U), a.low_ - b.low_};
  }
  friend constexpr Portable operator*(const Portable &a, const Portable &b) {
    const Portable low = Product(a.low_, b.low_);
    return {low.high_ + a.low_ * b.high_ + a.high_ * b.low_, low.low_};
  }
  friend constexpr Portable operator/(const Portable &a, const Portable &b) {
    Portable remainder;
    return Divided(a, b, remainder);
  }
  friend constexpr Portable operator%(const Portable &a, const Portable &b) {
    Portable remainder;
    Divided(a, b, remainder);
    return remainder;
  }
  friend constexpr Portable operator&(const Portable &a, const Portable &b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  friend constexpr Portable operator|(const Portable &a, const Portable &b) {
    return {a.high_ | b.high_, a.low_ | b.low_};
  }
  // Shifts by 0 to 127 places.
  friend constexpr Portable operator<<(const Portable &a, unsigned places) {
    if (places == 0) {
      return a;
    }
    if (places >= 64) {
      return {a.low_ << (places - 64), 0};
    }
    return {(a.high_ << places) | (a.low_ >> (64 - places)), a.low_ << places};
  }
  friend constexpr Portable operator>>(const Portable &a, unsigned places) {
    if (places == 0) {
      return a;
    }
    if (places >= 64) {
      return {0, a.high_ >> (places - 64)};
    }
    return {a.high_ >> places, (a.low_ >> places) | (a.high_ << (64 - places))};
  }
  constexpr Portable &operator<<=(unsigned places) { return *this = *this << places; }

 private:
  // The whole product of two 64-bit integers, from four of 32-bit halves.
  static constexpr Portable Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFFU, a1 = a >> 32U;
    const std::uint64_t b0 = b & 0xFFFFFFFFU, b1 = b >> 32U;
    const std::uint64_t low = a0 * b0;
    const std::uint64_t middle1 = a1 * b0 + (low >> 32U);  // no overflow: < 2^64
    const std::uint64_t middle2 = a0 * b1 + (middle1 & 0xFFFFFFFFU);
    return {a1 * b1 + (middle1 >> 32U) + (middle2 >> 32U), (middle2 << 32U) | (low & 0xFFFFFFFFU)};
  }

  [[nodiscard]] constexpr int LeadingZeros() const {
    return high_ != 0 ? std::countl_zero(high_) : 64 + std::countl_zero(low_);
  }

  // Long division, one quotient bit a step (d is not 0): the quotient, and
  // what is left in remainder.
  static constexpr Portable Divided(Portable n, Portable d, Portable &remainder) {
    if (d > n) {
      remainder = n;
      return 0;
    }
    const int places = d.LeadingZeros() - n.LeadingZeros();
    d <<= static_cast<unsigned>(places);
    Portable q;
    for (int i = 0; i <= places; ++i) {
      q <<= 1U;
      if (n >= d) {
        n = n - d;
        q.low_ |= 1U;
      }
      d = d >> 1U;
    }
    remainder = n;
    return q;
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(LANDFORM_PORTABLE_WIDE)
__extension__ typedef unsigned __int128 UInt128;
#else
using UInt128 = Portable;
#endif

}  // namespace wide
