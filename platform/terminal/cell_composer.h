// Character cells straight from the mode 13h picture: half blocks (a top and
// a bottom colour each), coloured blanks or shaded characters, each cell made
// from the box of picture pixels it covers.
#pragma once

#include <array>
#include <cstdint>

#include "cell_frame.h"
#include "colour_reduction.h"
#include "pc_model.h"
#include "picture_scaler.h"
#include "terminal_capabilities.h"

namespace pc {

// U+2584: the lower half block; its foreground is the bottom, its background the top.
inline constexpr char32_t LowerHalfBlock = U'\u2584';
inline constexpr char32_t UpperHalfBlock = U'\u2580';
inline constexpr char32_t FullBlock = U'\u2588';

class CellComposer {
 public:
  explicit CellComposer(const TerminalChoice &choice) : choice_(choice) {}

  // The palette changed (6-bit DAC entries).
  void SetPalette(const std::array<Rgb6, 256> &dac);
  // The picture's size in cells.
  void Resize(int columns, int rows);

  // The cells that a change of these picture pixels reaches.
  [[nodiscard]] Area CellsReached(const Area &pixels) const;
  // Makes the cells of an area from the picture and sets them in frame.
  void Compose(const std::uint8_t *video, const Area &cells, CellFrame &frame) const;
  // One cell.
  [[nodiscard]] Cell Make(const std::uint8_t *video, int column, int row) const;

  [[nodiscard]] const ColourMap &Map() const { return map_; }
  [[nodiscard]] const PackedPalette &Colours() const { return packed_; }

 private:
  [[nodiscard]] int PixelsPerCell() const { return choice_.Style == CellStyle::HalfBlocks ? 2 : 1; }
  // The colour of one target pixel as a cell colour: packed RGB or a number.
  [[nodiscard]] std::int32_t Colour(const std::uint8_t *video, int x, int y) const;
  [[nodiscard]] Cell HalfBlock(std::int32_t top, std::int32_t bottom) const;

  TerminalChoice choice_;
  PictureScaler scaler_;
  PackedPalette packed_{};     // 0xRRGGBB of each entry
  PackedPalette lightness_{};  // OKLab lightness of each entry, 0..255, as a grey
  ColourMap map_{};
  std::array<std::uint8_t, 16> dark_{};  // for terminals without bright backgrounds
};

// The characters of growing ink that stand for lightness, darkest first.
inline constexpr char ShadeRamp[] = " .:-=+*#%@";

}  // namespace pc
