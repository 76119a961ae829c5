// Small helpers for tests that drive the core on the scripted screen.
#pragma once

#include <cstdint>
#include <string>

#include "pc_model.h"
#include "scripted_screen.h"

namespace testing_support {

// The shape of a whole run without a key: the subdivision's calls (one key
// check each), the points the corners and edges make, all key checks.
inline constexpr std::uint64_t Subdivisions = 59889;
inline constexpr std::uint64_t EdgePoints = 4 + 2 * 318 + 2 * 198;
inline constexpr std::uint64_t KeyChecks = Subdivisions + 320 + 318;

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

}  // namespace testing_support
