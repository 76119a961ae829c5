// Shrinks the 320 x 200 picture to the pixels the terminal shows: every
// target pixel is the area average of the picture pixels it covers, so the
// result of a region depends only on the picture under it.
#pragma once

#include <cstdint>
#include <vector>

#include "dac_colours.h"
#include "frame.h"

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

  // For half-block cells (one cell = two target pixels, one above the other):
  // fills rgb with the cells of an area as RGB8, each cell 8 x 8 pixels, its
  // upper half the upper target pixel and its lower half the lower one.
  void FillCells(const std::uint8_t *video, const PackedPalette &palette, const Area &cells,
                 std::vector<std::uint8_t> &rgb) const;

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
