#include "colour_reduction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "palette.h"
#include "pc_model.h"
#include "scripted_screen.h"

namespace {

using pc::ColourDepth;
using pc::ColourMap;
using pc::Rgb8;

constexpr int WaterBand = 2;
constexpr int FirstLandBand = 8;
constexpr int LastLandBand = 16;

// The program's own palette, as SetupPalette loads it.
pc::PaletteColours ProgramPalette() {
  pc::ScriptedScreen screen;
  screen.Start();
  SetupPalette();
  pc::PaletteColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const pc::Rgb6 entry = pc::TheMachine().Dac[i];
    colours[i] =
        Rgb8{pc::Expand6To8(entry.Red), pc::Expand6To8(entry.Green), pc::Expand6To8(entry.Blue)};
  }
  return colours;
}

std::size_t Entry(int band, int shade) { return static_cast<std::size_t>(15 * band + shade); }

struct Terminal {
  const char *Name;
  ColourDepth Depth;
  bool Console;
};

constexpr Terminal Terminals[] = {{"Linux console, 16", ColourDepth::Indexed16, true},
                                  {"xterm, 16", ColourDepth::Indexed16, false},
                                  {"8 colours", ColourDepth::Indexed8, false},
                                  {"console's 8", ColourDepth::Indexed8, true},
                                  {"256 colours", ColourDepth::Indexed256, false}};

bool Bluish(Rgb8 colour) {
  return colour.Blue > colour.Red + 40 && colour.Blue > colour.Green + 40;
}

class ColourReductionTest : public ::testing::Test {
 protected:
  pc::PaletteColours palette = ProgramPalette();
};

// Water is a blue, never cyan or grey, in every shade but the two darkest,
// which are all but black (8-bit 4, 4, 16 and 8, 8, 24) and go to black.
TEST_F(ColourReductionTest, WaterStaysBlue) {
  for (const Terminal &terminal : Terminals) {
    SCOPED_TRACE(terminal.Name);
    const ColourMap map = pc::ReduceColours(palette, terminal.Depth, terminal.Console);
    for (int shade = 3; shade <= 15; ++shade) {
      const Rgb8 shown = pc::TerminalColour(map[Entry(WaterBand, shade)], terminal.Console);
      EXPECT_TRUE(Bluish(shown)) << "shade " << shade << ": colour "
                                 << int{map[Entry(WaterBand, shade)]};
    }
  }
}

// Higher land is never shown darker than lower land in the same light, and
// the land keeps more than one hue: it is not all grey.
TEST_F(ColourReductionTest, LandBandsKeepTheirOrderOfLightness) {
  for (const Terminal &terminal : Terminals) {
    SCOPED_TRACE(terminal.Name);
    const ColourMap map = pc::ReduceColours(palette, terminal.Depth, terminal.Console);
    std::set<int> colours;
    for (int shade = 1; shade <= 15; ++shade) {
      float previous = -1.0F;
      for (int band = FirstLandBand; band <= LastLandBand; ++band) {
        const std::uint8_t number = map[Entry(band, shade)];
        const float lightness = pc::ToOklab(pc::TerminalColour(number, terminal.Console)).L;
        EXPECT_GE(lightness, previous) << "band " << band << " shade " << shade;
        previous = lightness;
        colours.insert(number);
      }
    }
    EXPECT_GE(colours.size(), 5U);
  }
}

// Every entry goes to a colour the terminal has: 16..255 of the 256 (the
// first 16 are the user's), 0..15 or 0..7.
TEST_F(ColourReductionTest, OnlyColoursTheTerminalHas) {
  for (const Terminal &terminal : Terminals) {
    SCOPED_TRACE(terminal.Name);
    const pc::ColourRange range = pc::UsableColours(terminal.Depth);
    for (const std::uint8_t number : pc::ReduceColours(palette, terminal.Depth, terminal.Console)) {
      ASSERT_GE(number, range.First);
      ASSERT_LT(number, range.First + range.Count);
    }
  }
}

TEST(TerminalColours, XtermPaletteAndConsolePalette) {
  EXPECT_EQ(pc::TerminalColour(16, false), (Rgb8{0, 0, 0}));
  EXPECT_EQ(pc::TerminalColour(21, false), (Rgb8{0, 0, 255}));
  EXPECT_EQ(pc::TerminalColour(196, false), (Rgb8{255, 0, 0}));
  EXPECT_EQ(pc::TerminalColour(231, false), (Rgb8{255, 255, 255}));
  EXPECT_EQ(pc::TerminalColour(232, false), (Rgb8{8, 8, 8}));
  EXPECT_EQ(pc::TerminalColour(255, false), (Rgb8{238, 238, 238}));
  EXPECT_EQ(pc::TerminalColour(3, true), (Rgb8{170, 85, 0}));  // the console's brown
  EXPECT_EQ(pc::TerminalColour(4, false), (Rgb8{0, 0, 238}));
  // A bright colour's dark counterpart for terminals without bright backgrounds.
  EXPECT_EQ(pc::DarkCounterpart(12, true), 4);
  EXPECT_EQ(pc::DarkCounterpart(15, true), 7);
  EXPECT_EQ(pc::DarkCounterpart(2, true), 2);
}

TEST(Oklab, KnownColours) {
  EXPECT_NEAR(pc::ToOklab(Rgb8{255, 255, 255}).L, 1.0F, 1e-4F);
  EXPECT_NEAR(pc::ToOklab(Rgb8{0, 0, 0}).L, 0.0F, 1e-6F);
  const pc::Oklab red = pc::ToOklab(Rgb8{255, 0, 0});
  EXPECT_NEAR(red.L, 0.6280F, 1e-3F);
  EXPECT_NEAR(red.A, 0.2249F, 1e-3F);
  EXPECT_NEAR(red.B, 0.1258F, 1e-3F);
}

}  // namespace
