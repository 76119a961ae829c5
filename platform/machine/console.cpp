/*
 * Puts characters on the machine's screen and ends the run on Ctrl-Break. ConsoleOut acts on
 * control characters itself and draws the rest as pixels, when output goes through the BIOS in
 * graphics mode, or else as text cells; a full line or a line feed goes to NextRow, which scrolls
 * once the cursor is on the window's last row. The cursor, picture and window size live in the
 * shared Machine, where each character is also noted as an event in Changes. CtrlBreakCheck writes
 * its mark through the same path.
 */
#include "console.h"

#include <algorithm>
#include <cstring>

#include "font8x8.h"
#include "glyph_cell.h"
#include "pc_model.h"
#include "service_probe.h"

namespace pc {

namespace {

constexpr int RowBytes = CellSize * VideoWidth;  // one text row of mode 13h

void DrawGlyph(Machine &m, char character) {
  const Glyph &glyph = GlyphFor(static_cast<unsigned char>(character));
  // Taken once: to the compiler, any video byte written could be the cursor.
  const int column = m.CursorColumn;
  const int row = m.CursorRow;
  for (int line = 0; line < CellSize; ++line) {
    // A cell's line never crosses the end of a pixel row: 320 is a multiple of 8.
    const int start = GlyphPixelOffset(column, row, line, 0);
    // Later lines lie lower still, so the first one outside video memory ends the glyph; without
    // this the pixel writes would run past the picture.
    if (start >= VideoBytes) {
      break;
    }
    for (int bit = 0; bit < CellSize; ++bit) {
      m.Video[static_cast<std::size_t>(start) + static_cast<std::size_t>(bit)] =
          GlyphLights(glyph, line, bit) ? m.Attribute : 0;
    }
    m.Changes.NoteRun(start / VideoWidth, start % VideoWidth, CellSize);
  }
}

void DrawCharacter(Machine &m, char character) {
  if (m.ThroughBios && m.Mode == GraphicsMode) {
    DrawGlyph(m, character);
    return;
  }
  const int index = m.CursorRow * TextColumns + m.CursorColumn;
  // With the cursor below the last text row nothing is stored, though ConsoleOut still moves it
  // on.
  if (index < TextColumns * TextRows) {
    m.Text[static_cast<std::size_t>(index)] = TextCell{character, m.Attribute};
  }
}

void ScrollUp(Machine &m) {
  if (m.ThroughBios && m.Mode == GraphicsMode) {
    // In graphics modes the BIOS fills the new row with the attribute as a colour.
    std::memmove(m.Video.data(), m.Video.data() + RowBytes, VideoBytes - RowBytes);
    std::fill(m.Video.begin() + (VideoBytes - RowBytes), m.Video.begin() + VideoBytes, m.Attribute);
    m.Changes.NoteWholePicture();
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

void ConsoleOut(char character, bool breakMark) {
  Machine &m = TheMachine();
  // The event is built before the character acts, so it holds the position drawn at; the cursor
  // fields set at the end hold the position after it.
  ConsoleEvent event{character,
                     false,
                     breakMark,
                     static_cast<std::int16_t>(m.CursorColumn),
                     static_cast<std::int16_t>(m.CursorRow),
                     0,
                     0};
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
      event.Drawn = true;
      // The wrap comes as soon as the last column is filled, not with the next character, so
      // filling the window's bottom right corner scrolls at once.
      if (++m.CursorColumn >= m.WindowColumns) {
        m.CursorColumn = 0;
        NextRow(m);
      }
      break;
  }
  event.CursorColumn = static_cast<std::int16_t>(m.CursorColumn);
  event.CursorRow = static_cast<std::int16_t>(m.CursorRow);
  m.Changes.NoteConsole(event);
  if (m.Probe != nullptr) {
    m.Probe->ConsoleWritten(character);
  }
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
    ConsoleOut(character, true);
  }
  EndProgram(255);
}

}  // namespace pc
