#include "colour_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "golden/golden_runs.h"
#include "machine/pc_model.h"
#include "palette.h"
#include "picture/dac_colours.h"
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

// The golden landscapes' finished pictures, each with its palette.
struct Landscape {
  std::string Name;
  std::vector<std::uint8_t> Video;  // 320 x 200 colour indices
  pc::PaletteColours Palette;
};

const std::vector<Landscape> &GoldenLandscapes() {
  static const std::vector<Landscape> landscapes = [] {
    std::vector<Landscape> all;
    for (const golden::GoldenCase &run : golden::GoldenCases()) {
      if (run.Key) {
        continue;  // cut short: half a picture
      }
      const golden::RunResults results = golden::Run(run);
      Landscape landscape{run.Name, results.Video, {}};
      for (std::size_t i = 0; i < landscape.Palette.size(); ++i) {
        landscape.Palette[i] =
            Rgb8{pc::Expand6To8(results.Dac[3 * i]), pc::Expand6To8(results.Dac[3 * i + 1]),
                 pc::Expand6To8(results.Dac[3 * i + 2])};
      }
      all.push_back(std::move(landscape));
    }
    return all;
  }();
  return landscapes;
}

double Apart(const pc::Oklab &a, const pc::Oklab &b) {
  return std::hypot(a.L - b.L, a.A - b.A, a.B - b.B);
}

// The angle between two colours' hues, in degrees; 90 where the shown one
// has no hue left (a grey).
double HueError(const pc::Oklab &colour, const pc::Oklab &shown) {
  if (std::hypot(shown.A, shown.B) < 0.02) {
    return 90.0;
  }
  const double turn = std::remainder(std::atan2(colour.B, colour.A) - std::atan2(shown.B, shown.A),
                                     2 * std::numbers::pi);
  return std::fabs(turn) * 180 / std::numbers::pi;
}

struct Judgement {
  double WaterHueError = 0;  // mean over the water's cells, degrees
  long Slopes = 0;           // cells between two others on a smooth slope, both ways
  long Specks = 0;           // of those, shown off the way between their neighbours
};

// What the eye sees of one landscape shown through the map, cell by cell:
// how far the water's hue turns, and how many cells of a smooth slope (its
// neighbours, left and right or above and below, of two different colours
// close together, with the cell's own between them) take a colour that
// leaves the way between the neighbours' by more than a shade's step.
Judgement Judge(const Landscape &landscape, const ColourMap &map, bool console) {
  std::array<pc::Oklab, 256> colour{};
  std::array<pc::Oklab, 256> shown{};
  for (std::size_t i = 0; i < colour.size(); ++i) {
    colour[i] = pc::ToOklab(landscape.Palette[i]);
    shown[i] = pc::ToOklab(pc::TerminalColour(map[i], console));
  }
  const auto at = [&landscape](int x, int y) {
    return landscape.Video[static_cast<std::size_t>(y * 320 + x)];
  };
  Judgement judgement;
  double hueErrors = 0;
  long waterCells = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t here = at(x, y);
      // The water's two darkest shades are all but black, of no hue to keep.
      if (here / 15 == WaterBand && here % 15 >= 3) {
        hueErrors += HueError(colour[here], shown[here]);
        ++waterCells;
      }
      for (const auto &[dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        if (x < dx || y < dy || x + dx >= 320 || y + dy >= 200) {
          continue;
        }
        const std::uint8_t before = at(x - dx, y - dy);
        const std::uint8_t after = at(x + dx, y + dy);
        const double span = Apart(colour[before], colour[after]);
        if (before == after || span > 0.12 ||
            Apart(colour[before], colour[here]) + Apart(colour[here], colour[after]) >
                span + 0.01) {
          continue;  // no smooth slope through here
        }
        ++judgement.Slopes;
        const double way = Apart(shown[before], shown[here]) + Apart(shown[here], shown[after]);
        judgement.Specks += way > Apart(shown[before], shown[after]) + 0.05 ? 1 : 0;
      }
    }
  }
  judgement.WaterHueError = hueErrors / static_cast<double>(std::max(waterCells, 1L));
  return judgement;
}

// On the golden landscapes the sea keeps its blue ((69, 73, 182) goes to
// (95, 95, 175), not to the teal (0, 95, 175) 24 degrees off) and slopes
// show few specks of another colour: under bounds for each terminal, as a
// share of the slopes' cells.
TEST_F(ColourReductionTest, OnTheGoldenLandscapesWaterKeepsItsHueAndSlopesHaveFewSpecks) {
  const struct {
    Terminal Shown;
    double HueError;        // degrees at most
    double SpecksPerMille;  // at most
  } bounds[] = {{Terminals[0], 5, 9},
                {Terminals[1], 15, 28},
                {Terminals[2], 15, 7},
                {Terminals[3], 15, 2},
                {Terminals[4], 8, 8}};
  for (const auto &bound : bounds) {
    SCOPED_TRACE(bound.Shown.Name);
    double hueErrors = 0;
    long slopes = 0;
    long specks = 0;
    for (const Landscape &landscape : GoldenLandscapes()) {
      const Judgement judgement = Judge(
          landscape, pc::ReduceColours(landscape.Palette, bound.Shown.Depth, bound.Shown.Console),
          bound.Shown.Console);
      EXPECT_LE(judgement.WaterHueError, bound.HueError) << landscape.Name;
      hueErrors = std::max(hueErrors, judgement.WaterHueError);
      slopes += judgement.Slopes;
      specks += judgement.Specks;
    }
    ASSERT_GT(slopes, 100000) << "the landscapes have too few slopes to judge by";
    EXPECT_LE(1000.0 * static_cast<double>(specks) / static_cast<double>(slopes),
              bound.SpecksPerMille)
        << specks << " specks in " << slopes << " cells of slopes; water's hue off by " << hueErrors
        << " degrees at most";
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
