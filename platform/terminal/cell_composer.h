// Character cells straight from the mode 13h picture: half blocks (a top and
// a bottom colour each), coloured blanks or shaded characters, each cell made
// from the box of picture pixels it covers.
#pragma once

#include <array>
#include <cstdint>

#include "cell_frame.h"
#include "colour_reduction.h"
#include "machine/frame.h"
#include "picture_scaler.h"
#include "terminal_capabilities.h"

namespace pc {

class CellComposer {
 public:
  explicit CellComposer(const TerminalChoice &choice) : choice_(choice) {}

  // The palette changed (6-bit DAC entries).
  void SetPalette(std::span<const Rgb6, DacEntries> dac);
  // The picture's size in cells.
  void Resize(int columns, int rows);

  // The cells that a change of these picture pixels reaches.
  [[nodiscard]] Area CellsReached(const Area &pixels) const;
  // Makes the cells of an area from the picture and sets them in frame;
  // a cell over black (colour 0, what the screen is cleared to) as well as
  // other colours is set as unfinished: most likely it is still being drawn.
  void Compose(const std::uint8_t *video, const Area &cells, CellFrame &frame) const;
  // One cell.
  [[nodiscard]] Cell Make(const std::uint8_t *video, int column, int row) const;
  // The cell of a picture all in one colour.
  [[nodiscard]] Cell Uniform(std::uint8_t index) const;

  // Half blocks in colours that are all foregrounds and backgrounds alike
  // (not so where bright colours are foregrounds only).
  [[nodiscard]] bool ColoursInterchangeable() const;

  [[nodiscard]] const ColourMap &Map() const { return map_; }
  [[nodiscard]] const PackedPalette &Colours() const { return packed_; }

 private:
  [[nodiscard]] bool BrightBackgrounds() const {
    return choice_.Depth != ColourDepth::Indexed16 || choice_.Bright == BrightColours::Aixterm;
  }
  [[nodiscard]] int PixelsPerCell() const { return choice_.Style == CellStyle::HalfBlocks ? 2 : 1; }
  // The colour of one target pixel as a cell colour: packed RGB or a number.
  [[nodiscard]] std::int32_t Colour(const std::uint8_t *video, int x, int y) const;
  [[nodiscard]] Cell HalfBlock(std::int32_t top, std::int32_t bottom) const;
  [[nodiscard]] Cell ColourSpace(std::int32_t colour) const;
  [[nodiscard]] static Cell Shade(std::uint32_t grey);
  [[nodiscard]] bool Unfinished(const std::uint8_t *video, int column, int row) const;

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
