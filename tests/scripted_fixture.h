// Small helpers for tests that drive the core on the scripted screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/font8x8.h"
#include "machine/glyph_cell.h"
#include "machine/pc_model.h"
#include "scripted_screen.h"

namespace testing_support {

// The shape of a whole run without a key: the subdivision's calls (one key
// check each), the points the corners and edges make, all key checks.
inline constexpr std::uint64_t Subdivisions = 59889;
inline constexpr std::uint64_t EdgePoints = 4 + 2 * 318 + 2 * 198;
inline constexpr std::uint64_t KeyChecks = Subdivisions + 320 + 318;

// The two status messages, of one length, and the console characters of both.
inline constexpr std::string_view FirstMessage = "Generating altitudes...";
inline constexpr std::string_view SecondMessage = " Generating shadows... ";
static_assert(FirstMessage.size() == SecondMessage.size());
inline constexpr std::uint64_t MessageCharacters = FirstMessage.size() + SecondMessage.size();

inline pc::KeyStroke Key(char character, std::uint8_t scan = 0x1E) {
  return pc::KeyStroke{static_cast<std::uint8_t>(character), scan};
}

inline pc::KeyStroke Extended(std::uint8_t scan) { return pc::KeyStroke{0, scan}; }

// The text of one row of the 80 x 25 text buffer, trailing blanks cut.
inline std::string TextRow(int row) {
  const pc::Machine &m = pc::TheMachine();
  std::string text;
  for (int column = 0; column < pc::TextColumns; ++column) {
    text.push_back(m.Text[static_cast<std::size_t>(row * pc::TextColumns + column)].Character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline std::uint8_t Pixel(int sx, int sy) {
  return pc::TheMachine().Video[static_cast<std::size_t>(sy * pc::VideoWidth + sx)];
}

// Whether the 8 x 8 cell at text column and row (0-based) of mode 13h shows
// the character exactly: its glyph's pixels in the colour, all others 0.
inline ::testing::AssertionResult CellShows(int column, int row, char character,
                                            std::uint8_t colour) {
  const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(character));
  for (int line = 0; line < pc::CellSize; ++line) {
    for (int bit = 0; bit < pc::CellSize; ++bit) {
      const int offset = pc::GlyphPixelOffset(column, row, line, bit);
      const int sx = offset % pc::VideoWidth;
      const int sy = offset / pc::VideoWidth;
      const std::uint8_t expected = pc::GlyphLights(glyph, line, bit) ? colour : 0;
      if (Pixel(sx, sy) != expected) {
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " for '" << character << "': pixel " << sx
               << "," << sy << " is " << static_cast<int>(Pixel(sx, sy)) << ", not "
               << static_cast<int>(expected);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
