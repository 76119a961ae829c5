#include "graphics_text.h"

#include <algorithm>
#include <string_view>

#include "font8x8.h"
#include "pc_model.h"

namespace pc {

namespace {

constexpr std::string_view BreakMark = "^C\r\n";

}  // namespace

void GraphicsText::Clear() {
  message_.clear();
  placed_.clear();
  column_ = 0;
  changed_ = true;
  expectedColumn_ = expectedRow_ = -1;
  tail_.clear();
}

Area GraphicsText::Note(char character, const Machine &machine) {
  Area changed;
  tail_.push_back(character);
  if (tail_.size() > BreakMark.size()) {
    tail_.erase(0, tail_.size() - BreakMark.size());
  }
  const auto code = static_cast<unsigned char>(character);
  if (code >= 0x20 && code < 0x7F) {
    // It was drawn in the cell just before the cursor.
    int column = machine.CursorColumn - 1;
    int row = machine.CursorRow;
    if (column < 0) {
      column = machine.WindowColumns - 1;
      row = row > 0 ? row - 1 : row;
    }
    if (column != expectedColumn_ || row != expectedRow_) {
      message_.clear();  // the cursor was set: a new message
      placed_.clear();
      column_ = column;
    }
    message_.push_back(character);
    placed_.push_back(Placed{column, row, machine.Attribute});
    changed_ = true;
    // A cell past the 40th column runs on into the next pixel rows.
    const int top = (row * CellSize * VideoWidth + column * CellSize) / VideoWidth;
    changed = Area{0, top, VideoWidth, std::min(VideoHeight, top + 2 * CellSize)};
  } else if (character == '\n' && machine.CursorRow == machine.WindowRows - 1) {
    changed = Area{0, 0, VideoWidth, VideoHeight};  // it may have scrolled the picture
  }
  expectedColumn_ = machine.CursorColumn;
  expectedRow_ = machine.CursorRow;
  return changed;
}

std::string GraphicsText::Shown(const Machine &machine) const {
  std::string shown = message_;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Placed &at = placed_[i];
    const Glyph &glyph = GlyphFor(static_cast<unsigned char>(shown[i]));
    // Addressed as the console draws: a cell past the 40th column runs on
    // into the next pixel rows.
    const int base = at.Row * CellSize * VideoWidth + at.Column * CellSize;
    int lit = 0;
    int kept = 0;
    for (int line = 0; line < CellSize; ++line) {
      for (int bit = 0; bit < CellSize; ++bit) {
        const int offset = base + line * VideoWidth + bit;
        if (((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) == 0 || offset < 0 ||
            offset >= VideoBytes) {
          continue;
        }
        ++lit;
        kept += machine.Video[static_cast<std::size_t>(offset)] == at.Colour ? 1 : 0;
      }
    }
    if (kept * 2 <= lit) {
      shown[i] = ' ';  // a blank has nothing to lose and stays one
    }
  }
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

bool GraphicsText::TakeChange() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

bool GraphicsText::EndsInBreakMark() const { return tail_ == BreakMark; }

}  // namespace pc
