// What a screen is handed when the machine shows a frame: everything it
// shows (the picture, the palette, the text and where the console writes),
// and what changed since the last frame (the pixels, the palette, the
// console's characters). A screen reads nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "seam/core_services.h"  // the video modes, the clock reading

namespace pc {

inline constexpr int VideoWidth = 320;
inline constexpr int VideoHeight = 200;
inline constexpr int VideoBytes = VideoWidth * VideoHeight;  // the part mode 13h shows
inline constexpr int TextColumns = 80;
inline constexpr int TextRows = 25;
inline constexpr int CellSize = 8;                             // mode 13h character cell, pixels
inline constexpr int GraphicsColumns = VideoWidth / CellSize;  // 40
inline constexpr int DacEntries = 256;

// One palette entry of the DAC: three 6-bit intensities, 0..63.
struct Rgb6 {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

// One character of text mode: the character and its colours.
struct TextCell {
  char Character;
  std::uint8_t Attribute;
};

// A rectangle of pixels or cells, half-open: [Left, Right) x [Top, Bottom).
struct Area {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  [[nodiscard]] bool Empty() const { return Left >= Right || Top >= Bottom; }
  void Include(const Area &other);
  bool operator==(const Area &) const = default;
};

// The columns [Left, Right) of one picture row that changed; empty when Left >= Right.
struct RowSpan {
  std::int16_t Left;
  std::int16_t Right;

  [[nodiscard]] bool Empty() const { return Left >= Right; }
};

// One character through the console, in the order written.
struct ConsoleEvent {
  char Character;
  bool Drawn;      // a character drawn into a cell; false for the controls CR, LF, BS, BEL
  bool BreakMark;  // part of the caret, C and line end that Ctrl-Break writes
  // The 0-based cell it was drawn in (or where the cursor stood for a
  // control); a column past the 40th of mode 13h runs on into the next rows.
  std::int16_t Column;
  std::int16_t Row;
  // Where the cursor stands after it.
  std::int16_t CursorColumn;
  std::int16_t CursorRow;
};

struct Frame {
  std::uint8_t Mode = 0;        // the video mode the frame shows
  bool ModeSet = false;         // the mode was set since the last frame, its memory cleared
  bool PaletteChanged = false;  // a DAC entry was written
  // Mode 13h pixels written since the last frame (the same value counts):
  // their bounding box, and for each of the 200 rows the columns written.
  Area Changed;
  std::span<const RowSpan> Rows;
  // Everything the console wrote since the last frame. In text mode this is
  // the text the screen shows; in mode 13h it is drawn into the picture too.
  std::span<const ConsoleEvent> Console;
  // The landscape being grown, named by the clock reading that seeded it,
  // from the moment the reading is taken.
  std::optional<ClockReading> Landscape;

  // What the screen shows now. The views stay valid, and go on showing the
  // machine as it is, until the run ends: a screen may keep them to draw
  // again between frames (a window exposed, a frame held back).
  // Mode 13h: VideoBytes colour indexes, row after row from the top left.
  std::span<const std::uint8_t> Video;
  // The DacEntries palette entries the colour indexes stand for.
  std::span<const Rgb6> Dac;
  // Text mode: TextColumns x TextRows cells, row after row.
  std::span<const TextCell> Text;
  std::uint8_t Attribute = 0x07;  // the colours the console writes in
  // The BIOS cursor, 0-based: where the console writes next.
  int CursorColumn = 0;
  int CursorRow = 0;
};

// How often a screen wants frames while the picture is drawn.
struct FramePace {
  enum class Kind {
    OnDemand,  // only when the run needs one: a mode set, console text, a wait, the end
    Paced,     // the picture grows at PixelsPerSecond, a frame each 1/FramesPerSecond
    Fast,      // drawing as fast as the machine goes, at most FramesPerSecond frames
  };
  Kind Mode = Kind::OnDemand;
  double FramesPerSecond = 60.0;
  double PixelsPerSecond = 24000.0;
};

}  // namespace pc
