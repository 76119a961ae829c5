// Draws the 320 x 200 picture into a window of any size at 4:3, letterboxed,
// and crisp: nearest-neighbour up to the largest whole multiple that fits,
// then one smooth (bilinear) step to the final size. So every picture row
// and column is as thick as its neighbours, with at most one blended pixel
// at its edges, and the centre of every picture pixel shows its own colour.
//
// Only what changed is drawn again: a rectangle of picture pixels maps to
// the rectangle of window pixels it reaches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dac_colours.h"
#include "machine/frame.h"

namespace pc {

// Where a 32-bit pixel keeps its red, green and blue bytes.
struct PixelLayout {
  int RedShift = 16;
  int GreenShift = 8;
  int BlueShift = 0;
};

// The 256 colours as 32-bit window pixels of one layout.
using WindowColours = std::array<std::uint32_t, 256>;
WindowColours InLayout(const PackedPalette &palette, const PixelLayout &layout);

// A block of 32-bit window pixels to draw into.
struct PixelTarget {
  std::uint32_t *Pixels = nullptr;
  int Pitch = 0;  // in pixels
  int Width = 0;
  int Height = 0;
  PixelLayout Layout;
  // The window pixel that Pixels holds: a block of part of the window.
  int Left = 0;
  int Top = 0;
};

class SharpScaler {
 public:
  // A window of width x height pixels.
  void Resize(int width, int height);

  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  // The picture's 4:3 rectangle in the window; the rest is black.
  [[nodiscard]] const Area &Picture() const { return picture_; }
  // The whole multiple of the nearest-neighbour step.
  [[nodiscard]] int Multiple() const { return multiple_; }

  // The window pixels that the picture pixels of source reach.
  [[nodiscard]] Area Reached(const Area &source) const;

  // Draws the window pixels of area (window coordinates) from the picture,
  // in colours of the target's layout.
  void Draw(const std::uint8_t *video, const WindowColours &colours, const Area &area,
            const PixelTarget &target) const;
  // Black bars around the picture.
  void DrawBars(const PixelTarget &target) const;

 private:
  // For one window column (or row): the picture pixels it blends and the
  // weight of the second, out of 256.
  struct Tap {
    std::int16_t First;
    std::int16_t Second;
    std::uint16_t Weight;
  };
  // Window pixels [left, right) of one window row that shows only the
  // picture row at source, into out (from left on).
  void DrawAcross(const std::uint8_t *source, const WindowColours &colours, int left, int right,
                  std::uint32_t *out) const;
  static void MakeTaps(int sourceSize, int multiple, int targetSize, std::vector<Tap> &taps,
                       std::vector<std::int32_t> &firstReached,
                       std::vector<std::int32_t> &lastReached);

  int width_ = 0;
  int height_ = 0;
  Area picture_;
  int multiple_ = 1;
  std::vector<Tap> columns_;  // for each column of the picture rectangle
  std::vector<Tap> rows_;
  // For each picture column (row): the first and one past the last window
  // column (row) of the picture rectangle that it reaches.
  std::vector<std::int32_t> columnFirst_;
  std::vector<std::int32_t> columnEnd_;
  std::vector<std::int32_t> rowFirst_;
  std::vector<std::int32_t> rowEnd_;
};

}  // namespace pc
