// One draw of the random source as a fast path takes it: a double close to
// the draw's value, made straight from the generator's word, and the value
// itself (what RandomUnit gives) only when a decision needs it.
#pragma once

#include <cstdint>

#include "extended_real.h"
#include "word_fraction.h"

class UnitDraw {
 public:
  // The draw of the generator's word w, whose value is WordFraction(w).
  static constexpr UnitDraw OfWord(std::uint32_t w) {
    return UnitDraw(static_cast<double>(w) * 0x1.00000001p-32, w, nullptr);
  }
  // A value given in the generator's place (a test's stream), in [0, 1]; it
  // must outlive the draw.
  static constexpr UnitDraw OfValue(const ExtendedReal &value) {
    return UnitDraw(value.ToDouble(), 0, &value);
  }

  // Within NearError x Exact() of Exact().
  [[nodiscard]] constexpr double Near() const { return near_; }
  [[nodiscard]] constexpr ExtendedReal Exact() const {
    return given_ != nullptr ? *given_ : WordFraction(word_);
  }

 private:
  constexpr UnitDraw(double near, std::uint32_t word, const ExtendedReal *given)
      : near_(near), word_(word), given_(given) {}

  double near_;
  std::uint32_t word_;
  const ExtendedReal *given_;
};

// How far Near() lies from Exact(), relative to it. A given value's double is
// it rounded once: within 2^-53. For a word w, let q = w / (2^32 - 1) =
// w 2^-32 (1 + 2^-32 + 2^-64 + ...), the quotient the value rounds.
// p = w (1 + 2^-32) 2^-32 = w (2^32 + 1) 2^-64 = q (1 - 2^-64) is formed
// exactly (w and 1 + 2^-32 are doubles, their product has at most 64
// significant digits) and rounded once: Near is within 2^-53 p of p.
// Exact() = WordFraction(w) is q rounded up to 64 digits: within 2^-64 Exact()
// of q, so within 2^-63 Exact() of p. In all 2^-53 (1 + 2^-10) Exact(). Both
// ends are exact: w = 0 gives 0, and w = 2^32 - 1 gives p = 1 - 2^-64, whose
// double is 1.
inline constexpr double NearError = 0x1.004p-53;
