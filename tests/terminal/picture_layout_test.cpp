/*
 * Checks how FitPicture places a 4:3 picture in a terminal of a given size. Each row of one table
 * goes through MakeTerminalSize and FitPicture, and the layout is compared field by field, then
 * held to the terminal's bounds.
 */
#include "picture_layout.h"

#include <gtest/gtest.h>

namespace {

using pc::FitPicture;
using pc::MakeTerminalSize;
using pc::PictureLayout;

struct Case {
  const char *Name;
  // Pixel sizes of 0 mean unknown; cells then count as twice as tall as wide. In 200 x 60 with a
  // status line, 59 rows are 118 half rows, 118 * 4 / 3 gives 157 columns, and (200 - 157) / 2
  // puts Left at 21.
  int Columns, Rows, WidthPixels, HeightPixels;
  bool StatusLine;
  PictureLayout Expected;  // Columns, Rows, Left, Top, Width, Height, StatusRow
};

TEST(PictureLayout, FitsFourToThreeCentred) {
  const Case cases[] = {
      {"tall enough: height decides", 200, 60, 0, 0, true, {200, 60, 21, 0, 157, 59, 59}},
      {"square-ish pixel size given", 200, 60, 3200, 1920, true, {200, 60, 21, 0, 157, 59, 59}},
      {"no status line", 200, 60, 0, 0, false, {200, 60, 20, 0, 160, 60, -1}},
      {"narrow: width decides", 20, 10, 0, 0, true, {20, 10, 0, 1, 20, 7, 8}},
      {"size unknown: 80 x 24", 0, 0, 0, 0, true, {80, 24, 9, 0, 61, 23, 23}},
      {"tall cells", 200, 60, 1600, 1440, true, {200, 60, 0, 4, 200, 50, 54}},
      {"implausible cells ignored", 200, 60, 2000, 600, true, {200, 60, 21, 0, 157, 59, 59}},
      {"one cell", 1, 1, 0, 0, true, {1, 1, 0, 0, 1, 1, -1}},
      {"wide and low", 300, 12, 0, 0, true, {300, 12, 135, 0, 29, 11, 11}},
      // One cell a pixel at most, centred, whatever size the terminal says.
      {"1000 x 1000", 1000, 1000, 0, 0, true, {1000, 1000, 340, 439, 320, 120, 559}},
      {"65535 x 65535", 65535, 65535, 0, 0, true, {65535, 65535, 32607, 32707, 320, 120, 32827}},
      {"very tall cells",
       65535,
       65535,
       65535 * 8,
       65535 * 24,
       true,
       {65535, 65535, 32607, 32727, 320, 80, 32807}},
      {"cells of no font", 100, 100, 100 * 300, 100 * 900, true, {100, 100, 0, 31, 100, 37, 68}},
      {"wide cells", 1000, 1000, 10000, 12000, false, {1000, 1000, 340, 400, 320, 200, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const PictureLayout layout = FitPicture(
        MakeTerminalSize(c.Columns, c.Rows, c.WidthPixels, c.HeightPixels), c.StatusLine);
    EXPECT_EQ(layout.Columns, c.Expected.Columns);
    EXPECT_EQ(layout.Rows, c.Expected.Rows);
    EXPECT_EQ(layout.Left, c.Expected.Left);
    EXPECT_EQ(layout.Top, c.Expected.Top);
    EXPECT_EQ(layout.Width, c.Expected.Width);
    EXPECT_EQ(layout.Height, c.Expected.Height);
    EXPECT_EQ(layout.StatusRow, c.Expected.StatusRow);
    // Always inside the terminal.
    EXPECT_LE(layout.Left + layout.Width, layout.Columns);
    // StatusRow is -1 where no line is written, even if one was asked for, as in the 1 x 1
    // terminal, whose only row goes to the picture. Otherwise the line needs one row more below
    // it.
    EXPECT_LE(layout.Top + layout.Height + (layout.StatusRow >= 0 ? 1 : 0), layout.Rows);
  }
}

}  // namespace
