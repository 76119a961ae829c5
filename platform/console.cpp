#include "console.h"

#include <algorithm>
#include <cstring>

#include "font8x8.h"
#include "pc_model.h"

namespace pc {

namespace {

constexpr int RowBytes = CellSize * VideoWidth;  // one text row of mode 13h

void DrawGlyph(Machine &m, char character) {
  // The BIOS addresses the cell linearly, as the hardware would: a column
  // past the 40th runs on into the next pixel rows.
  const Glyph &glyph = GlyphFor(static_cast<unsigned char>(character));
  const int base = m.CursorRow * RowBytes + m.CursorColumn * CellSize;
  for (int line = 0; line < CellSize; ++line) {
    for (int bit = 0; bit < CellSize; ++bit) {
      const int offset = base + line * VideoWidth + bit;
      if (offset >= VideoBytes) {
        continue;
      }
      const bool set = ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
      m.Video[static_cast<std::size_t>(offset)] = set ? m.Attribute : 0;
    }
  }
}

void DrawCharacter(Machine &m, char character) {
  if (m.ThroughBios && m.Mode == GraphicsMode) {
    DrawGlyph(m, character);
    return;
  }
  const int index = m.CursorRow * TextColumns + m.CursorColumn;
  if (index < TextColumns * TextRows) {
    m.Text[static_cast<std::size_t>(index)] = TextCell{character, m.Attribute};
  }
}

void ScrollUp(Machine &m) {
  if (m.ThroughBios && m.Mode == GraphicsMode) {
    // In graphics modes the BIOS fills the new row with the attribute as a colour.
    std::memmove(m.Video.data(), m.Video.data() + RowBytes, VideoBytes - RowBytes);
    std::fill(m.Video.begin() + (VideoBytes - RowBytes), m.Video.begin() + VideoBytes, m.Attribute);
    return;
  }
  const auto rowCells = static_cast<std::ptrdiff_t>(TextColumns);
  const auto lastRow = static_cast<std::ptrdiff_t>(m.WindowRows - 1) * rowCells;
  std::copy(m.Text.begin() + rowCells, m.Text.begin() + lastRow + rowCells, m.Text.begin());
  std::fill(m.Text.begin() + lastRow, m.Text.begin() + lastRow + rowCells,
            TextCell{' ', m.Attribute});
}

void NextRow(Machine &m) {
  if (m.CursorRow + 1 >= m.WindowRows) {
    ScrollUp(m);
  } else {
    ++m.CursorRow;
  }
}

}  // namespace

void ConsoleOut(char character) {
  Machine &m = TheMachine();
  switch (character) {
    case '\r':
      m.CursorColumn = 0;
      break;
    case '\n':
      NextRow(m);
      break;
    case '\b':
      if (m.CursorColumn > 0) {
        --m.CursorColumn;
      }
      break;
    case '\a':
      break;  // the bell has no picture; a screen may ring it
    default:
      DrawCharacter(m, character);
      if (++m.CursorColumn >= m.WindowColumns) {
        m.CursorColumn = 0;
        NextRow(m);
      }
      break;
  }
  ++m.Count.ConsoleCharacters;
  TheScreen().ConsoleCharacter(character);
}

void CtrlBreakCheck() {
  AbsorbCtrlBreakSignal();
  Machine &m = TheMachine();
  if (!m.BreakNoted) {
    return;
  }
  m.BreakNoted = false;
  m.Keys.Clear();
  m.SecondCodeOwed = false;
  for (const char character : {'^', 'C', '\r', '\n'}) {
    ConsoleOut(character);
  }
  EndProgram(255);
}

}  // namespace pc
