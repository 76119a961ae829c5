/*
 * Compares video memory with expected pixels to check the grids, the plotting of single points and
 * the drawing of status messages. A fixture starts a scripted machine, enters graphics mode and
 * allocates the grids before each of its tests, which then set heights or shades, plot and read
 * pixels back. Grid points count from 1 and pixels from 0, so point (7, 9) is read at pixel (6,
 * 8).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fp_traps.h"
#include "plotting.h"
#include "scripted_fixture.h"
#include "terrain_grids.h"

namespace {

using testing_support::Pixel;

class PlottingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Start();
    SetVideoMode(GraphicsMode);
    SetConsoleThroughBios(true);
    SetTextAttribute(TextColour);
    AllocateGrids();
  }
  pc::ScriptedScreen screen_;
};

TEST_F(PlottingTest, GridsStartWithInitialShadeColumnByColumn) {
  for (int i = 0; i < GridWidth * GridHeight; ++i) {
    ASSERT_EQ(ShadeGrid[i], InitialShade) << i;
  }
  // Shades lie column after column, 200 to a column, so (x, y) is element (x - 1) * 200 + (y - 1):
  // (320, 200) gives 319 * 200 + 199 = 63999.
  EXPECT_EQ(&ShadeAt(1, 1), ShadeGrid + 0);
  EXPECT_EQ(&ShadeAt(1, 200), ShadeGrid + 199);
  EXPECT_EQ(&ShadeAt(2, 1), ShadeGrid + 200);
  EXPECT_EQ(&ShadeAt(320, 200), ShadeGrid + 63999);
  EXPECT_EQ(pc::TheMachine().Allocations, 321U);
}

// Zero and below give band 2. Above zero the band is 8 plus eight times the height, rounded with
// halves to even: 0.1875 gives 1.5 and 0.3125 gives 2.5, both rounded to 2, hence band 10 twice.
TEST_F(PlottingTest, HeightChoosesTheBandHalvesToEven) {
  struct Case {
    float Height;
    int Band;
  };
  const Case cases[] = {
      {-1.0F, 2},
      {-0.0625F, 2},
      {-0.0F, 2},
      {0.0F, 2},
      {1e-7F, 8},
      {0.0625F, 8},
      {std::nextafter(0.0625F, 1.0F), 9},
      {0.1875F, 10},
      {0.3125F, 10},
      {std::nextafter(0.3125F, 1.0F), 11},
      {0.4375F, 12},
      {0.5625F, 12},
      {0.6875F, 14},
      {0.8125F, 14},
      {0.9F, 15},
      {0.9375F, 16},
      {std::nextafter(0.9375F, 0.0F), 15},
      {1.0F, 16},
  };
  for (const Case &c : cases) {
    HeightAt(7, 9) = c.Height;
    PlotGridPoint(7, 9);
    EXPECT_EQ(Pixel(6, 8), 15 * c.Band + InitialShade) << "height " << c.Height;
  }
}

TEST_F(PlottingTest, ShadeIsAddedToTheBandAndCornersLandOnTheirPixels) {
  HeightAt(1, 1) = 1.0F;
  ShadeAt(1, 1) = 15;
  PlotGridPoint(1, 1);
  EXPECT_EQ(Pixel(0, 0), 255);
  HeightAt(320, 200) = -0.5F;
  ShadeAt(320, 200) = 1;
  PlotGridPoint(320, 200);
  EXPECT_EQ(Pixel(319, 199), 31);
}

TEST_F(PlottingTest, EachMessageReplacesItsCellsPixelByPixelAndTouchesNothingElse) {
  constexpr std::uint8_t Background = 200;
  pc::TheMachine().Video.fill(Background);
  // The second message is drawn over the first without a refill, so a pixel left over from the
  // first fails the cell check.
  for (const std::string_view message :
       {testing_support::FirstMessage, testing_support::SecondMessage}) {
    SCOPED_TRACE(std::string(message));
    ShowStatus(message);
    EXPECT_EQ(pc::TheMachine().CursorColumn, StatusColumn - 1 + static_cast<int>(message.size()));
    EXPECT_EQ(pc::TheMachine().CursorRow, StatusRow - 1);
    // Text cell (9, 24) counted from 1: the cell whose top-left pixel is (64, 184).
    for (std::size_t i = 0; i < message.size(); ++i) {
      EXPECT_TRUE(testing_support::CellShows(8 + static_cast<int>(i), 23, message[i], TextColour));
    }
    for (int sy = 0; sy < pc::VideoHeight; ++sy) {
      for (int sx = 0; sx < pc::VideoWidth; ++sx) {
        const bool inCells =
            sx >= 64 && sx < 64 + static_cast<int>(message.size()) * 8 && sy >= 184 && sy < 192;
        if (!inCells) {
          ASSERT_EQ(Pixel(sx, sy), Background) << sx << "," << sy;
        }
      }
    }
  }
}

TEST(UnmadePoint, ReadingOneTrapsInTests) {
  if (!testing_support::InvalidOperationTrap().Armed()) {
    GTEST_SKIP() << "floating-point traps cannot be enabled here (feenableexcept failed)";
  }
  // The statement runs in a child process, so the machine is built there and the trap is armed
  // only once the grids exist.
  EXPECT_DEATH(
      {
        pc::ScriptedScreen screen;
        screen.Start();
        SetVideoMode(GraphicsMode);
        AllocateGrids();
        const testing_support::InvalidOperationTrap trap;
        PlotGridPoint(5, 5);
      },
      "");
}

}  // namespace
