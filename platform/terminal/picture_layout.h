// Where the 4:3 picture goes on a terminal of a given size.
#pragma once

namespace pc {

struct TerminalSize {
  int Columns = 0;
  int Rows = 0;
  int CellWidth = 0;  // pixels, 0 when the terminal does not say
  int CellHeight = 0;
};

struct PictureLayout {
  int Columns = 0;  // terminal size the layout was made for
  int Rows = 0;
  int Left = 0;  // the picture, in cells, 0-based
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int StatusRow = -1;  // the line under the picture for the console's text, or -1

  bool operator==(const PictureLayout &) const = default;
};

// The size a terminal reports (cells, and the text area in pixels or 0). A size
// of 0 x 0, which some terminals report, stands for 80 x 24.
TerminalSize MakeTerminalSize(int columns, int rows, int widthPixels, int heightPixels);

// The largest 4:3 picture that fits, centred, and no larger than one cell a
// pixel (320 columns, 200 rows) however large the terminal. Cells are taken
// as twice as tall as wide unless the terminal gave its cell size in pixels.
// With statusLine, a line under the picture is kept for the console's text.
PictureLayout FitPicture(TerminalSize size, bool statusLine);

}  // namespace pc
