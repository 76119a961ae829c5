#include "ansi_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::AnsiWriter;
using pc::BrightColours;
using pc::ColourDepth;

struct Case {
  const char *Name;
  ColourDepth Depth;
  BrightColours Bright;
  std::int32_t Foreground;
  std::int32_t Background;
  const char *Both;
  const char *ForegroundOnly;
  const char *BackgroundOnly;
};

// What each depth writes for a pair of colours, and for each alone.
TEST(AnsiWriter, ColoursInTheFormOfEachDepth) {
  const auto aixterm = BrightColours::Aixterm;
  const auto console = BrightColours::ConsoleBold;
  const Case cases[] = {
      {"direct", ColourDepth::Direct, aixterm, 0x102030, 0xFF0001,
       "\x1b[38;2;16;32;48;48;2;255;0;1m", "\x1b[38;2;16;32;48m", "\x1b[48;2;255;0;1m"},
      {"256", ColourDepth::Indexed256, aixterm, 17, 231, "\x1b[38;5;17;48;5;231m", "\x1b[38;5;17m",
       "\x1b[48;5;231m"},
      {"16, dark", ColourDepth::Indexed16, aixterm, 2, 4, "\x1b[32;44m", "\x1b[32m", "\x1b[44m"},
      {"16, bright", ColourDepth::Indexed16, aixterm, 10, 12, "\x1b[92;104m", "\x1b[92m",
       "\x1b[104m"},
      // The console: bold makes a foreground bright, and is taken off again for a dark one.
      {"console, bright", ColourDepth::Indexed16, console, 10, 4, "\x1b[1;32;44m", "\x1b[1;32m",
       "\x1b[44m"},
      {"console, dark", ColourDepth::Indexed16, console, 2, 4, "\x1b[22;32;44m", "\x1b[22;32m",
       "\x1b[44m"},
      {"8", ColourDepth::Indexed8, aixterm, 3, 6, "\x1b[33;46m", "\x1b[33m", "\x1b[46m"},
      {"none", ColourDepth::None, aixterm, 3, 6, "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const AnsiWriter writer(c.Depth, c.Bright);
    std::string both;
    std::string foreground;
    std::string background;
    writer.Colours(both, c.Foreground, c.Background);
    writer.Foreground(foreground, c.Foreground);
    writer.Background(background, c.Background);
    EXPECT_EQ(both, c.Both);
    EXPECT_EQ(foreground, c.ForegroundOnly);
    EXPECT_EQ(background, c.BackgroundOnly);
  }
}

TEST(AnsiWriter, CursorIsOneBased) {
  const AnsiWriter writer(ColourDepth::Indexed8, BrightColours::Aixterm);
  std::string out;
  writer.MoveTo(out, 0, 0);
  writer.MoveTo(out, 159, 49);
  writer.ResetAttributes(out);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[50;160H\x1b[0m");
}

struct MoveCase {
  int FromColumn;
  int FromRow;
  int Column;
  int Row;
  const char *Written;
};

// From a known place the cursor takes the shortest way: index down a row,
// backspaces, a carriage return, relative steps, or the absolute move.
TEST(AnsiWriter, MovesTheShortestWay) {
  const MoveCase cases[] = {
      {10, 3, 9, 4,
       "\x1b"
       "D\b"},  // the next row, a cell to the left
      {10, 3, 7, 4,
       "\x1b"
       "D\b\b\b"},  // three to the left
      {10, 3, 0, 4,
       "\x1b"
       "D\r"},                          // the next row's start
      {10, 3, 11, 3, "\x1b[C"},         // one to the right
      {10, 3, 14, 3, "\x1b[4C"},        // four to the right
      {10, 3, 2, 3, "\x1b[8D"},         // eight to the left
      {10, 3, 10, 9, "\x1b[6B"},        // six rows down
      {10, 3, 10, 2, "\x1b[A"},         // one up
      {10, 30, 100, 2, "\x1b[3;101H"},  // far: the absolute move is shorter
  };
  const AnsiWriter writer(ColourDepth::Indexed256, BrightColours::Aixterm);
  for (const MoveCase &c : cases) {
    std::string out;
    writer.MoveFrom(out, c.FromColumn, c.FromRow, c.Column, c.Row);
    EXPECT_EQ(out, c.Written) << c.FromColumn << "," << c.FromRow << " to " << c.Column << ","
                              << c.Row;
  }
}

}  // namespace
