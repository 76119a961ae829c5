// The colours of the DAC's 6-bit entries as 8-bit sRGB, the one conversion
// that the window, the terminal, the screenshot and the icon all use.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "machine/frame.h"  // Rgb6

namespace pc {

struct Srgb {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

// Packed 0xRRGGBB for each colour index.
using PackedPalette = std::array<std::uint32_t, 256>;

// round(v x 255 / 63): 0 stays black, 63 is full.
constexpr std::uint8_t Expand6To8(std::uint8_t value) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(value) * 255U + 31U) / 63U);
}

constexpr Srgb ToSrgb(const Rgb6 &entry) {
  return Srgb{Expand6To8(entry.Red), Expand6To8(entry.Green), Expand6To8(entry.Blue)};
}

constexpr PackedPalette PackDac(std::span<const Rgb6, 256> dac) {
  PackedPalette packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const Srgb colour = ToSrgb(dac[i]);
    packed[i] = std::uint32_t{colour.Red} << 16U | std::uint32_t{colour.Green} << 8U | colour.Blue;
  }
  return packed;
}

}  // namespace pc
