// An image in sixels: DEC's graphics, six pixel rows to a character, which
// xterm (as a VT340), mlterm, Konsole, foot and others draw at the cursor.
// Each image names its own colours (as many registers as a VT340 gives a
// picture of this kind, 256), so images of parts of the picture can be sent
// on their own: the colours it is told to keep first (the picture's own),
// then the commonest of the others (the blends of an enlargement's smooth
// step), the rest drawn in the nearest of those. Colours are given in whole
// percents, as sixels have them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

class SixelEncoder {
 public:
  // At most this many colours in one image.
  static constexpr int Registers = 256;

  // Appends the image of width x height pixels (0xRRGGBB, pitch pixels a
  // row) to out, drawn from the cursor's cell down, keeping the colours of
  // kept where it has them. Bits of the last sixel row below the image are
  // left clear: the cells there keep what they show.
  void Append(const std::uint32_t *pixels, int width, int height, int pitch, std::string &out,
              std::span<const std::uint32_t> kept = {});

  // Whole percent of an 8-bit intensity, and the intensity a terminal makes
  // of it again.
  static int Percent(int intensity) { return (intensity * 100 + 127) / 255; }
  static int Intensity(int percent) { return (percent * 255 + 50) / 100; }

 private:
  void ChoosePalette(const std::uint32_t *pixels, int width, int height, int pitch,
                     std::span<const std::uint32_t> kept);

  std::vector<std::uint32_t> palette_;               // register -> colour
  std::unordered_map<std::uint32_t, int> register_;  // colour -> register
  std::vector<std::uint8_t> indexes_;                // the image in registers
  std::vector<std::uint8_t> masks_;                  // a sixel row's bits, per register
  std::vector<int> ends_;                            // per register: one past its last column
};

}  // namespace pc
