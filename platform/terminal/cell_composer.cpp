/*
 * Turns palette-indexed picture pixels into terminal cells. SetPalette fills per-entry tables
 * (packed colour, lightness, terminal colour), and Resize gives the scaler its target grid; both
 * must come before cells are made. Compose then runs Make on each cell, which reads one or two
 * scaled pixels and hands them to the builder for the chosen style. The tables hold the old
 * palette until SetPalette runs again, and cells already set in a frame are not remade by it.
 */
#include "cell_composer.h"

#include <algorithm>
#include <cmath>

namespace pc {

void CellComposer::SetPalette(std::span<const Rgb6, DacEntries> dac) {
  PaletteColours colours{};
  for (std::size_t i = 0; i < dac.size(); ++i) {
    const Rgb8 colour{Expand6To8(dac[i].Red), Expand6To8(dac[i].Green), Expand6To8(dac[i].Blue)};
    colours[i] = colour;
    packed_[i] =
        (std::uint32_t{colour.Red} << 16) | (std::uint32_t{colour.Green} << 8) | colour.Blue;
    const double lightness = std::clamp(static_cast<double>(ToOklab(colour).L), 0.0, 1.0);
    // The same grey goes into all three channels so that the scaler can read this table like a
    // colour palette; Shade later takes the low byte.
    const auto grey = static_cast<std::uint32_t>(std::lround(lightness * 255.0));
    lightness_[i] = (grey << 16) | (grey << 8) | grey;
  }
  map_ = ReduceColours(colours, choice_.Depth, choice_.ConsolePalette);
  for (std::size_t i = 0; i < dark_.size(); ++i) {
    dark_[i] = DarkCounterpart(static_cast<std::uint8_t>(i), choice_.ConsolePalette);
  }
}

void CellComposer::Resize(int columns, int rows) {
  // Half blocks need two target pixels per cell in height: 80 by 25 cells scale to 80 by 50.
  scaler_.Resize(columns, rows * PixelsPerCell());
}

Area CellComposer::CellsReached(const Area &pixels) const {
  const Area reached = scaler_.Reached(pixels);
  if (reached.Empty()) {
    return {};
  }
  const int per = PixelsPerCell();
  // Top rounds down and the exclusive Bottom rounds up, so a half-touched cell is included: pixel
  // rows 3 to 5 with two per cell give cell rows 1 to 3.
  return Area{reached.Left, reached.Top / per, reached.Right, (reached.Bottom + per - 1) / per};
}

std::int32_t CellComposer::Colour(const std::uint8_t *video, int x, int y) const {
  if (choice_.Depth == ColourDepth::Direct) {
    return static_cast<std::int32_t>(scaler_.Pixel(video, packed_, x, y));
  }
  // Colour numbers cannot be blended, so one palette entry is picked for the box and then mapped.
  return map_[scaler_.Dominant(video, x, y)];
}

bool CellComposer::ColoursInterchangeable() const {
  return choice_.Style == CellStyle::HalfBlocks && BrightBackgrounds();
}

Cell CellComposer::HalfBlock(std::int32_t top, std::int32_t bottom) const {
  const bool brightBackgrounds = BrightBackgrounds();
  // One colour: a blank on it needs only the background set.
  if (top == bottom) {
    return brightBackgrounds || top < 8 ? Cell{U' ', AnyColour, top}
                                        : Cell{FullBlock, top, AnyColour};
  }
  // Examples without bright backgrounds: top 4 over bottom 12 is a lower block, 12 on 4; top 12
  // over bottom 4 is an upper block, 12 on 4. With 12 over 10 both are bright, so the bottom keeps
  // its colour and the top takes its dark counterpart.
  if (brightBackgrounds || top < 8) {
    return Cell{LowerHalfBlock, bottom, top};
  }
  // The top needs a bright colour, which only a foreground can have.
  if (bottom < 8) {
    return Cell{UpperHalfBlock, top, bottom};
  }
  return Cell{LowerHalfBlock, bottom, dark_[static_cast<std::size_t>(top)]};
}

Cell CellComposer::ColourSpace(std::int32_t colour) const {
  // A blank shows only its background, which cannot be bright in this mode.
  if (choice_.Depth == ColourDepth::Indexed16 && choice_.Bright == BrightColours::ConsoleBold) {
    colour = dark_[static_cast<std::size_t>(colour)];
  }
  return Cell{U' ', AnyColour, colour};
}

Cell CellComposer::Shade(std::uint32_t grey) {
  // Less one for the terminator, leaving ten steps. Grey 128 gives 128 * 10 / 256 = 5, a plus
  // sign, and 255 gives 9, the last character.
  constexpr std::uint32_t Steps = sizeof ShadeRamp - 1;
  const std::uint32_t step = std::min(Steps - 1, (grey & 0xFFU) * Steps / 256U);
  return Cell{static_cast<char32_t>(ShadeRamp[step]), AnyColour, AnyColour};
}

Cell CellComposer::Make(const std::uint8_t *video, int column, int row) const {
  switch (choice_.Style) {
    case CellStyle::HalfBlocks:
      return HalfBlock(Colour(video, column, row * 2), Colour(video, column, row * 2 + 1));
    case CellStyle::ColourSpaces:
      return ColourSpace(Colour(video, column, row));
    case CellStyle::Shades:
      break;
  }
  return Shade(scaler_.Pixel(video, lightness_, column, row));
}

Cell CellComposer::Uniform(std::uint8_t index) const {
  // Looks the entry up directly, with no picture or scaler, then follows the same style choice as
  // Make.
  const std::int32_t colour = choice_.Depth == ColourDepth::Direct
                                  ? static_cast<std::int32_t>(packed_[index])
                                  : map_[index];
  switch (choice_.Style) {
    case CellStyle::HalfBlocks:
      return HalfBlock(colour, colour);
    case CellStyle::ColourSpaces:
      return ColourSpace(colour);
    case CellStyle::Shades:
      break;
  }
  return Shade(lightness_[index]);
}

bool CellComposer::Unfinished(const std::uint8_t *video, int column, int row) const {
  const int per = PixelsPerCell();
  // 3 means both bits are set: the cell's target rows cover pixels of colour 0 and of other
  // colours.
  return scaler_.ZeroAndOther(video, column, row * per, per) == 3U;
}

void CellComposer::Compose(const std::uint8_t *video, const Area &cells, CellFrame &frame) const {
  for (int row = cells.Top; row < cells.Bottom; ++row) {
    for (int column = cells.Left; column < cells.Right; ++column) {
      // Setting a cell to what is already wanted only refreshes its unfinished flag, so composing
      // too large an area sends nothing extra.
      frame.Set(column, row, Make(video, column, row), Unfinished(video, column, row));
    }
  }
}

}  // namespace pc
