// The landscape as a straightforward program makes it, for the engine's
// benchmark to stand beside: every definition evaluated as it is written, in
// one real type throughout (our extended type, or on x86 the x87's long
// double), every draw a division, recursion as the definitions recurse, no
// fast path, no machine: its own grids, video memory and palette.
#pragma once

#include <array>
#include <cstdint>

#include "core_services.h"  // ClockReading

struct StraightforwardLandscape {
  std::array<std::array<float, 200>, 320> Heights;  // [x - 1][y - 1]
  std::array<std::array<std::uint8_t, 200>, 320> Shades;
  std::array<std::uint8_t, 320 * 200> Video;
  std::array<std::uint8_t, 256 * 3> Dac;
};

// The landscape of this clock reading: palette, heights, sea and shading.
void MakeWithExtendedReals(const ClockReading &clock, StraightforwardLandscape &landscape);
// The same in long double, where it is the x87's 80-bit format; false elsewhere.
bool MakeWithLongDoubles(const ClockReading &clock, StraightforwardLandscape &landscape);
