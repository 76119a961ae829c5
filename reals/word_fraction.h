// A 32-bit word w over 2^32 - 1, in extended precision: the random source's
// value, uniform on [0, 1] with both ends included.
#pragma once

#include <cstdint>

#include "extended_real.h"

// The definition: the quotient rounded once.
constexpr ExtendedReal WordFractionByDivision(std::uint32_t w) {
  return ExtendedReal(w) / ExtendedReal(4294967295U);
}

// The same value without a division. w / (2^32 - 1) = p / (2^64 - 1) with
// p = w (2^32 + 1), the 64-bit word w twice over; and p / (2^64 - 1) = p 2^-64
// (1 + 2^-64 + 2^-128 + ...), whose binary digits are those of p repeated for
// ever. Shifted so that its leading one is on top, the first 64 digits are the
// significand and the next one is the rounding bit; the digits after that hold
// a whole copy of p, so they are never all zero: there is no tie, and the
// value rounds up exactly when the rounding bit is set. For w = 2^32 - 1 all
// digits are ones and the rounding carries to 1 exactly.
constexpr ExtendedReal WordFraction(std::uint32_t w) {
  if (w == 0) {
    return {};
  }
  const std::uint64_t p = (static_cast<std::uint64_t>(w) << 32U) | w;
  const int shift = std::countl_zero(p);
  const ExtendedReal::Wide digits = ((static_cast<ExtendedReal::Wide>(p) << 64U) | p) << shift;
  auto significand = static_cast<std::uint64_t>(digits >> 64U);
  int exponent = -1 - shift;
  if ((static_cast<std::uint64_t>(digits) >> 63U) != 0) {
    if (++significand == 0) {
      significand = 1ULL << 63U;
      ++exponent;
    }
  }
  return ExtendedReal::FromParts(false, exponent, significand);
}
