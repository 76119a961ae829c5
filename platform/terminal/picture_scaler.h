// Shrinks the 320 x 200 picture to the pixels the terminal shows: every
// target pixel is the area average of the picture pixels it covers, so the
// result of a region depends only on the picture under it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/frame.h"
#include "picture/dac_colours.h"

namespace pc {

class PictureScaler {
 public:
  // Target size in pixels.
  void Resize(int width, int height);

  // The target pixels that a rectangle of picture pixels reaches.
  [[nodiscard]] Area Reached(const Area &picture) const;

  // The colour of one target pixel from the mode 13h picture.
  [[nodiscard]] std::uint32_t Pixel(const std::uint8_t *video, const PackedPalette &palette, int x,
                                    int y) const;
  // Which colours the target pixels from (x, y) to (x, y + count - 1) cover:
  // bit 0 for colour 0, bit 1 for any other.
  [[nodiscard]] unsigned ZeroAndOther(const std::uint8_t *video, int x, int y, int count) const;
  // The colour index that covers most of one target pixel (the first of
  // equals), for terminals that can only show a fixed set of colours.
  [[nodiscard]] std::uint8_t Dominant(const std::uint8_t *video, int x, int y) const;

 private:
  struct Tap {
    std::int16_t Source;
    std::uint16_t Weight;  // overlap in 1/target-size units of a source pixel
  };
  struct Span {
    std::uint32_t First;
    std::uint32_t Count;
  };
  static void MakeTaps(int sourceSize, int targetSize, std::vector<Tap> &taps,
                       std::vector<Span> &spans);

  int width_ = 0;
  int height_ = 0;
  std::vector<Tap> columnTaps_;
  std::vector<Span> columnSpans_;
  std::vector<Tap> rowTaps_;
  std::vector<Span> rowSpans_;
};

}  // namespace pc
