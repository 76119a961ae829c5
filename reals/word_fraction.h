// A 32-bit word w over 2^32 - 1, in extended precision: the random source's
// value, uniform on [0, 1] with both ends included.
#pragma once

#include <cstdint>

#include "extended_real.h"

// The definition: the quotient rounded once.
constexpr ExtendedReal WordFractionByDivision(std::uint32_t w) {
  return ExtendedReal(w) / ExtendedReal(4294967295U);
}

// The same value without a division. w / (2^32 - 1) = w 2^-32 (1 + 2^-32 +
// 2^-64 + ...): its binary digits are the 32 of w repeated for ever. Shifted
// left by the s leading zeros of w, they are those of q = w 2^s repeated,
// as w's own top s digits are zeros. So the first 64 significant digits are
// q twice over and the next one, q's top digit, is a one, with a whole copy
// of q after it: never a tie, always rounded up. For w = 2^32 - 1 the digits
// are all ones and the rounding carries to 1 exactly.
constexpr ExtendedReal WordFraction(std::uint32_t w) {
  if (w == 0) {
    return {};
  }
  // w's leading zeros, from the exponent of w as a double (exact): one
  // conversion, where a bit scan costs several steps on machines without a
  // count-leading-zeros instruction (the baseline x86-64 has none).
  const int shift = 1054 - static_cast<int>(BitCast<std::uint64_t>(static_cast<double>(w)) >> 52U);
  const std::uint64_t q = w << shift;
  const std::uint64_t significand = ((q << 32U) | q) + 1;
  if (significand == 0) {
    return {1};
  }
  return ExtendedReal::FromParts(false, -1 - shift, significand);
}
