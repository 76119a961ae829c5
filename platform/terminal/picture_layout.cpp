/*
 * Places the 4:3 picture in whole cells. MakeTerminalSize turns a terminal's report into cells and
 * cell pixels; FitPicture then sizes the picture by height and falls back to the width if that is
 * too wide.
 */
#include "picture_layout.h"

#include <algorithm>

namespace pc {

namespace {

// Cell height over width, in hundredths: what the terminal says if it is
// plausible, else 2.
int CellAspectPercent(const TerminalSize &size) {
  if (size.CellWidth > 0 && size.CellHeight > 0) {
    const int percent = size.CellHeight * 100 / size.CellWidth;
    // A cell of 8 by 16 pixels gives 200; a ratio outside 1.2 to 3 is not believed.
    if (percent >= 120 && percent <= 300) {
      return percent;
    }
  }
  return 200;
}

}  // namespace

TerminalSize MakeTerminalSize(int columns, int rows, int widthPixels, int heightPixels) {
  if (columns <= 0 || rows <= 0) {
    return TerminalSize{80, 24, 0, 0};
  }
  TerminalSize size{columns, rows, 0, 0};
  if (widthPixels > 0 && heightPixels > 0) {
    size.CellWidth = widthPixels / columns;
    size.CellHeight = heightPixels / rows;
  }
  return size;
}

PictureLayout FitPicture(TerminalSize size, bool statusLine) {
  PictureLayout layout;
  layout.Columns = size.Columns;
  layout.Rows = size.Rows;
  const bool withStatus = statusLine && size.Rows >= 2;
  const int aspect = CellAspectPercent(size);
  // Width / (height x aspect) = 4 / 3.
  int height = std::max(1, size.Rows - (withStatus ? 1 : 0));
  // 80 x 24 with a status line: height 23, width 23 * 200 * 4 / 300 = 61, so Left is 9, Top 0 and
  // StatusRow 23.
  int width = height * aspect * 4 / 300;
  if (width > size.Columns) {
    width = size.Columns;
    height = std::max(1, width * 300 / (aspect * 4));
  }
  layout.Width = std::max(1, width);
  layout.Height = height;
  const int block = height + (withStatus ? 1 : 0);
  layout.Left = std::max(0, (size.Columns - layout.Width) / 2);
  layout.Top = std::max(0, (size.Rows - block) / 2);
  layout.StatusRow = withStatus ? layout.Top + height : -1;
  return layout;
}

}  // namespace pc
