#include "cell_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ansi_writer.h"
#include "machine/pc_model.h"

namespace {

using pc::Cell;
using pc::CellComposer;
using pc::CellStyle;
using pc::ColourDepth;
using pc::TerminalChoice;

TerminalChoice Choice(CellStyle style, ColourDepth depth, bool console = false) {
  TerminalChoice choice;
  choice.Style = style;
  choice.Depth = depth;
  if (console) {
    choice.Bright = pc::BrightColours::ConsoleBold;
    choice.ConsolePalette = true;
  }
  return choice;
}

class CellComposerTest : public ::testing::Test {
 protected:
  CellComposerTest() {
    // Entries in the console's own colours (6-bit 21, 42, 63 are 85, 170, 255).
    dac[1] = {63, 63, 21};  // bright yellow
    dac[2] = {0, 0, 42};    // blue
    dac[3] = {21, 63, 21};  // bright green
    dac[4] = {63, 63, 63};  // white
    dac[5] = {42, 0, 0};    // red
  }

  // Fills the picture box by box at a size of 160 x 100 target pixels: each
  // target pixel is a 2 x 2 box of picture pixels.
  void Box(int x, int y, std::uint8_t index) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        video[static_cast<std::size_t>((y * 2 + dy) * pc::VideoWidth + x * 2 + dx)] = index;
      }
    }
  }

  std::array<pc::Rgb6, 256> dac{};
  std::vector<std::uint8_t> video = std::vector<std::uint8_t>(pc::VideoMemorySize, 0);
};

// A half block's background is the upper box, its foreground the lower; in
// 24-bit colour the box's average.
TEST_F(CellComposerTest, HalfBlockTakesTopAndBottom) {
  CellComposer composer(Choice(CellStyle::HalfBlocks, ColourDepth::Direct));
  composer.SetPalette(dac);
  composer.Resize(160, 50);
  Box(3, 4, 5);  // row 2's top
  Box(3, 5, 2);  // row 2's bottom
  EXPECT_EQ(composer.Make(video.data(), 3, 2), (Cell{pc::LowerHalfBlock, 0x0000AA, 0xAA0000}));
  // Half the lower box red, half blue: their average.
  video[static_cast<std::size_t>(10 * pc::VideoWidth + 6)] = 5;
  video[static_cast<std::size_t>(11 * pc::VideoWidth + 6)] = 5;
  EXPECT_EQ(composer.Make(video.data(), 3, 2).Foreground, 0x550055);
  // One colour top and bottom: a blank on it, its foreground left as it is.
  Box(7, 0, 4);
  Box(7, 1, 4);
  EXPECT_EQ(composer.Make(video.data(), 7, 0), (Cell{U' ', pc::AnyColour, 0xFFFFFF}));
}

// With fixed colours a box is the colour that covers most of it, mapped to
// the terminal's, never a blend.
TEST_F(CellComposerTest, FixedColoursTakeTheDominantIndex) {
  CellComposer composer(Choice(CellStyle::HalfBlocks, ColourDepth::Indexed16));
  composer.SetPalette(dac);
  composer.Resize(160, 50);
  Box(0, 0, 2);
  video[1] = 5;  // one pixel of four
  Box(0, 1, 5);
  const Cell cell = composer.Make(video.data(), 0, 0);
  EXPECT_EQ(cell.Background, composer.Map()[2]);
  EXPECT_EQ(cell.Foreground, composer.Map()[5]);
}

// The console has bright foregrounds only: a bright top goes into the
// foreground of an upper half block, or loses its brightness when the bottom
// needs the foreground.
TEST_F(CellComposerTest, ConsoleKeepsBrightColoursInTheForeground) {
  CellComposer composer(Choice(CellStyle::HalfBlocks, ColourDepth::Indexed16, true));
  composer.SetPalette(dac);
  composer.Resize(160, 50);
  const auto &map = composer.Map();
  ASSERT_GE(map[1], 8);  // bright yellow, green and white stay bright
  ASSERT_GE(map[3], 8);
  ASSERT_LT(map[2], 8);  // blue and red are dark
  ASSERT_LT(map[5], 8);
  const auto dark = [](std::uint8_t colour) { return pc::DarkCounterpart(colour, true); };
  struct Case {
    std::uint8_t Top;
    std::uint8_t Bottom;
    Cell Expected;
  };
  const Case cases[] = {
      {2, 1, Cell{pc::LowerHalfBlock, map[1], map[2]}},        // dark top: as usual
      {1, 2, Cell{pc::UpperHalfBlock, map[1], map[2]}},        // bright top, dark bottom
      {1, 3, Cell{pc::LowerHalfBlock, map[3], dark(map[1])}},  // both bright
      {1, 1, Cell{pc::FullBlock, map[1], pc::AnyColour}},      // one bright colour
      {2, 2, Cell{U' ', pc::AnyColour, map[2]}},               // one dark colour
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.Top} << " over " << int{c.Bottom});
    Box(0, 0, c.Top);
    Box(0, 1, c.Bottom);
    const Cell cell = composer.Make(video.data(), 0, 0);
    EXPECT_EQ(cell, c.Expected);
    if (cell.Background != pc::AnyColour) {
      EXPECT_LT(cell.Background, 8);
    }
  }
}

// Without UTF-8: one colour a cell, as a blank's background (never a bright
// one on the console). Without colour: characters of growing ink.
TEST_F(CellComposerTest, BlanksAndShadesShowOneBoxACell) {
  CellComposer spaces(Choice(CellStyle::ColourSpaces, ColourDepth::Indexed16, true));
  spaces.SetPalette(dac);
  spaces.Resize(160, 100);
  Box(5, 7, 4);
  const Cell blank = spaces.Make(video.data(), 5, 7);
  EXPECT_EQ(blank.Symbol, U' ');
  EXPECT_EQ(blank.Background, pc::DarkCounterpart(spaces.Map()[4], true));

  CellComposer shades(Choice(CellStyle::Shades, ColourDepth::None));
  shades.SetPalette(dac);
  shades.Resize(160, 100);
  Box(6, 7, 2);
  EXPECT_EQ(shades.Make(video.data(), 5, 7), (Cell{U'@', pc::AnyColour, pc::AnyColour}));
  EXPECT_EQ(shades.Make(video.data(), 0, 0).Symbol, U' ');  // black
  const char32_t blue = shades.Make(video.data(), 6, 7).Symbol;
  EXPECT_NE(blue, U' ');
  EXPECT_NE(blue, U'@');
}

// A changed picture pixel reaches the cell that holds its box: in half
// blocks two boxes a cell, one above the other.
TEST_F(CellComposerTest, CellsReachedByAChange) {
  CellComposer halves(Choice(CellStyle::HalfBlocks, ColourDepth::Direct));
  halves.Resize(160, 50);
  EXPECT_EQ(halves.CellsReached(pc::Area{4, 6, 5, 7}), (pc::Area{2, 1, 3, 2}));
  EXPECT_EQ(halves.CellsReached(pc::Area{0, 0, 320, 200}), (pc::Area{0, 0, 160, 50}));
  CellComposer spaces(Choice(CellStyle::ColourSpaces, ColourDepth::Direct));
  spaces.Resize(160, 100);
  EXPECT_EQ(spaces.CellsReached(pc::Area{4, 6, 5, 7}), (pc::Area{2, 3, 3, 4}));
  EXPECT_TRUE(halves.CellsReached(pc::Area{}).Empty());
}

// The cell of a picture all in one colour is the one made from such a
// picture, in every style and depth: what a cleared screen is taken to show.
TEST_F(CellComposerTest, UniformIsTheCellOfAOneColourPicture) {
  const TerminalChoice choices[] = {
      Choice(CellStyle::HalfBlocks, ColourDepth::Direct),
      Choice(CellStyle::HalfBlocks, ColourDepth::Indexed256),
      Choice(CellStyle::HalfBlocks, ColourDepth::Indexed16, true),
      Choice(CellStyle::ColourSpaces, ColourDepth::Indexed16, true),
      Choice(CellStyle::Shades, ColourDepth::None),
  };
  for (const TerminalChoice &choice : choices) {
    SCOPED_TRACE(pc::Describe(choice));
    CellComposer composer(choice);
    composer.SetPalette(dac);
    composer.Resize(160, 50);
    for (const std::uint8_t index : {0, 1, 3}) {
      std::fill(video.begin(), video.end(), index);
      EXPECT_EQ(composer.Uniform(index), composer.Make(video.data(), 7, 9)) << int{index};
    }
  }
}

// A cell over black as well as other colours is still being drawn: it waits
// for the rest of its picture; once all of it is drawn, it goes out.
TEST_F(CellComposerTest, CellOverAPartlyDrawnPictureWaits) {
  CellComposer composer(Choice(CellStyle::HalfBlocks, ColourDepth::Direct));
  composer.SetPalette(dac);
  composer.Resize(160, 50);
  pc::CellFrame frame;
  frame.Resize(160, 50);
  frame.AssumeShown(composer.Uniform(0));
  const pc::AnsiWriter writer(ColourDepth::Direct, pc::BrightColours::Aixterm);
  const pc::Area cell{3, 2, 4, 3};
  const auto settled = [&] {
    composer.Compose(video.data(), cell, frame);
    std::string out;
    frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
    return out;
  };
  Box(3, 4, 5);  // the top half drawn, the bottom still black
  for (std::uint32_t n = 0; n <= pc::CellFrame::QuietCalls; ++n) {
    EXPECT_EQ(settled(), "") << n;
  }
  Box(3, 5, 2);
  for (std::uint32_t n = 0; n < pc::CellFrame::QuietCalls; ++n) {
    EXPECT_EQ(settled(), "") << n;
  }
  EXPECT_NE(settled(), "");
}

}  // namespace
