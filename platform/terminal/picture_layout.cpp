#include "picture_layout.h"

#include <algorithm>

#include "picture/display_shape.h"

namespace pc {

namespace {

// The picture is 320 x 200 pixels: a cell more in either direction shows
// nothing more, so a terminal of any size (up to the 65535 x 65535 one may
// report) costs no more than one cell a pixel.
constexpr int MostColumns = 320;
constexpr int MostRows = 200;
constexpr int MostCellPixels = 256;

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
  // A cell larger than any font's is no size to draw pixels by.
  if (widthPixels > 0 && heightPixels > 0 && widthPixels / columns <= MostCellPixels &&
      heightPixels / rows <= MostCellPixels) {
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
  // Width / (height x aspect) = 4 / 3, in the box the picture may use.
  const int columns = std::min(size.Columns, MostColumns);
  int height = std::clamp(size.Rows - (withStatus ? 1 : 0), 1, MostRows);
  int width = height * aspect * DisplayAspect.Width / (100 * DisplayAspect.Height);
  if (width > columns) {
    width = columns;
    height = std::max(1, width * 100 * DisplayAspect.Height / (aspect * DisplayAspect.Width));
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
