/*
 * Turns cursor moves and cell colours into escape sequences appended to the caller's string. The
 * writer holds only the depth and bright mode it was built with; CellFrame tracks cursor and pen
 * and passes the position in, so MoveFrom relies on a true starting point. The Append functions
 * write bare SGR parameters, which Colours, Foreground and Background wrap in the introducer and
 * the final m.
 */
#include "ansi_writer.h"

#include <charconv>

namespace pc {

namespace {

void Number(std::string &out, int value) {
  // Room for the longest int, -2147483648, at 11 characters; to_chars adds no terminator, so
  // result.ptr marks the end.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void Rgb(std::string &out, std::int32_t packed) {
  Number(out, (packed >> 16) & 0xFF);
  out += ';';
  Number(out, (packed >> 8) & 0xFF);
  out += ';';
  Number(out, packed & 0xFF);
}

}  // namespace

void AnsiWriter::MoveTo(std::string &out, int column, int row) const {
  out += "\x1b[";
  // The terminal counts from 1 and takes the row first: column 0, row 4 becomes 5;1.
  Number(out, row + 1);
  out += ';';
  Number(out, column + 1);
  out += 'H';
}

namespace {

// A relative move along one axis: nothing, one step, or a count.
void Step(std::string &out, int count, char final) {
  if (count == 0) {
    return;
  }
  out += "\x1b[";
  // A missing count means 1, which saves a byte.
  if (count > 1) {
    Number(out, count);
  }
  out += final;
}

// Horizontally from one column to another on the same row.
void Across(std::string &out, int from, int to) {
  if (to > from) {
    Step(out, to - from, 'C');
  } else if (from - to <= 3) {
    out.append(static_cast<std::size_t>(from - to), '\b');
  } else {
    Step(out, from - to, 'D');
  }
}

}  // namespace

void AnsiWriter::MoveFrom(std::string &out, int fromColumn, int fromRow, int column,
                          int row) const {
  std::string relative;
  if (row == fromRow + 1) {
    // The literal is in two parts because D is a hex digit and would otherwise be read into the
    // \x1b escape.
    relative =
        "\x1b"
        "D";  // index: one row down (never from the last row: no scroll)
  } else if (row > fromRow) {
    Step(relative, row - fromRow, 'B');
  } else {
    Step(relative, fromRow - row, 'A');
  }
  std::string across;
  Across(across, fromColumn, column);
  // The carriage return route wins for targets near the left edge: from column 50 to 0 it takes
  // one byte, against five for a 50-column move left.
  std::string fromStart = "\r";
  Across(fromStart, 0, column);
  relative += across.size() <= fromStart.size() ? across : fromStart;
  std::string absolute;
  MoveTo(absolute, column, row);
  out += relative.size() < absolute.size() ? relative : absolute;
}

void AnsiWriter::EraseCells(std::string &out, int count) {
  out += "\x1b[";
  Number(out, count);
  out += 'X';
}

void AnsiWriter::AppendForeground(std::string &out, std::int32_t colour) const {
  switch (depth_) {
    case ColourDepth::Direct:
      out += "38;2;";
      Rgb(out, colour);
      return;
    case ColourDepth::Indexed256:
      out += "38;5;";
      Number(out, colour);
      return;
    case ColourDepth::Indexed16:
      // Colour 12 becomes 1;34 here, but 94 in the aixterm form below.
      if (colour >= 8 && bright_ == BrightColours::ConsoleBold) {
        // The console shows bright foregrounds as bold; 22 takes bold off again.
        out += "1;3";
        Number(out, colour - 8);
      } else if (colour >= 8) {
        Number(out, 90 + colour - 8);
      } else {
        // Bold stays in force after a bright colour, so without the 22 a dark foreground would
        // show bright.
        out += bright_ == BrightColours::ConsoleBold ? "22;3" : "3";
        Number(out, colour);
      }
      return;
    case ColourDepth::Indexed8:
      out += '3';
      Number(out, colour & 7);
      return;
    case ColourDepth::None:
      return;
  }
}

void AnsiWriter::AppendBackground(std::string &out, std::int32_t colour) const {
  switch (depth_) {
    case ColourDepth::Direct:
      out += "48;2;";
      Rgb(out, colour);
      return;
    case ColourDepth::Indexed256:
      out += "48;5;";
      Number(out, colour);
      return;
    case ColourDepth::Indexed16:
      if (colour >= 8 && bright_ == BrightColours::Aixterm) {
        Number(out, 100 + colour - 8);
      } else {
        // Without bright backgrounds the low three bits pick the colour, so 12 gives 44, the same
        // as 4.
        out += '4';
        Number(out, colour & 7);
      }
      return;
    case ColourDepth::Indexed8:
      out += '4';
      Number(out, colour & 7);
      return;
    case ColourDepth::None:
      return;
  }
}

void AnsiWriter::Colours(std::string &out, std::int32_t foreground, std::int32_t background) const {
  // Needed because an SGR sequence with empty parameters would reset the attributes.
  if (depth_ == ColourDepth::None) {
    return;
  }
  out += "\x1b[";
  AppendForeground(out, foreground);
  out += ';';
  AppendBackground(out, background);
  out += 'm';
}

void AnsiWriter::Foreground(std::string &out, std::int32_t colour) const {
  if (depth_ == ColourDepth::None) {
    return;
  }
  out += "\x1b[";
  AppendForeground(out, colour);
  out += 'm';
}

void AnsiWriter::Background(std::string &out, std::int32_t colour) const {
  if (depth_ == ColourDepth::None) {
    return;
  }
  out += "\x1b[";
  AppendBackground(out, colour);
  out += 'm';
}

void AnsiWriter::ResetAttributes(std::string &out) const { out += "\x1b[0m"; }

}  // namespace pc
