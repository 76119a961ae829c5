/*
 * Gathers the printable characters the console draws into one message and later tests each against
 * the picture's pixels. Note appends to message_ and placed_ together, and Clear empties both.
 * Shown pairs them by index, so their lengths must match.
 */
#include "graphics_text.h"

#include "machine/font8x8.h"
#include "machine/glyph_cell.h"

namespace pc {

void GraphicsText::Clear() {
  message_.clear();
  placed_.clear();
  column_ = 0;
  expectedColumn_ = expectedRow_ = -1;
  endsInBreakMark_ = false;
}

void GraphicsText::Note(const ConsoleEvent &event, std::uint8_t colour) {
  endsInBreakMark_ = event.BreakMark && event.Character == '\n';
  const auto code = static_cast<unsigned char>(event.Character);
  if (event.Drawn && code >= 0x20 && code < 0x7F) {
    // The expected place is the cursor after the previous event, drawn or not, so a line end does
    // not split a message.
    if (event.Column != expectedColumn_ || event.Row != expectedRow_) {
      message_.clear();  // the cursor was set: a new message
      placed_.clear();
      column_ = event.Column;
    }
    message_.push_back(event.Character);
    placed_.push_back(Placed{event.Column, event.Row, colour});
  }
  expectedColumn_ = event.CursorColumn;
  expectedRow_ = event.CursorRow;
}

std::string GraphicsText::Shown(std::span<const std::uint8_t> video) const {
  std::string shown = message_;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Placed &at = placed_[i];
    const Glyph &glyph = GlyphFor(static_cast<unsigned char>(shown[i]));
    int lit = 0;
    int kept = 0;
    for (int line = 0; line < CellSize; ++line) {
      for (int bit = 0; bit < CellSize; ++bit) {
        // Addressed as the console draws.
        const int offset = GlyphPixelOffset(at.Column, at.Row, line, bit);
        if (!GlyphLights(glyph, line, bit) || offset < 0 || offset >= VideoBytes) {
          continue;
        }
        ++lit;
        kept += video[static_cast<std::size_t>(offset)] == at.Colour ? 1 : 0;
      }
    }
    // Half is not enough: of 20 lit pixels, 10 kept give a blank, 11 keep the character.
    if (kept * 2 <= lit) {
      shown[i] = ' ';  // a blank has nothing to lose and stays one
    }
  }
  // With only blanks, npos + 1 wraps to 0 and everything is erased.
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

}  // namespace pc
