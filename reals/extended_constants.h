// The constants the landscape uses, held in extended precision: each is the
// real number rounded once to a 64-bit significand, except 2 pi / 3, which is
// 2 pi, so held, times 2 over 3, rounded once more (the way the program has
// always formed it).
#pragma once

#include "extended_real.h"

inline constexpr ExtendedReal Pi = ExtendedReal::FromParts(false, 1, 0xC90FDAA22168C235ULL);
inline constexpr ExtendedReal TwoPi = ExtendedReal::FromParts(false, 2, 0xC90FDAA22168C235ULL);
inline constexpr ExtendedReal QuarterPi = ExtendedReal::FromParts(false, -1, 0xC90FDAA22168C235ULL);
inline constexpr ExtendedReal TwoThirdsPi =
    ExtendedReal::FromParts(false, 1, 0x860A91C16B9B2C23ULL);
inline constexpr ExtendedReal OneThird = ExtendedReal::FromParts(false, -2, 0xAAAAAAAAAAAAAAABULL);

// The formulas the values come from, for the test that checks them.
static_assert(TwoThirdsPi == 2 * Pi / 3);
static_assert(OneThird == ExtendedReal(1) / 3);
