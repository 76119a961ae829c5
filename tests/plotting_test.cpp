#include <gtest/gtest.h>

#include <cmath>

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
  EXPECT_EQ(&ShadeAt(1, 1), ShadeGrid + 0);
  EXPECT_EQ(&ShadeAt(1, 200), ShadeGrid + 199);
  EXPECT_EQ(&ShadeAt(2, 1), ShadeGrid + 200);
  EXPECT_EQ(&ShadeAt(320, 200), ShadeGrid + 63999);
  EXPECT_EQ(pc::TheMachine().Count.Allocations, 321U);
}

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

TEST_F(PlottingTest, StatusIsDrawnInItsCellsInTextColour) {
  ShowStatus("Generating altitudes...");
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(m.CursorColumn, 8 + 23);
  EXPECT_EQ(m.CursorRow, 23);
  bool lit = false;
  for (int sy = 0; sy < pc::VideoHeight; ++sy) {
    for (int sx = 0; sx < pc::VideoWidth; ++sx) {
      const bool inside = sx >= 64 && sx < 64 + 23 * 8 && sy >= 184 && sy < 192;
      const std::uint8_t pixel = Pixel(sx, sy);
      if (!inside) {
        ASSERT_EQ(pixel, 0) << sx << "," << sy;
      } else {
        ASSERT_TRUE(pixel == 0 || pixel == TextColour);
        lit = lit || pixel == TextColour;
      }
    }
  }
  EXPECT_TRUE(lit);
  // The second message has the same length and covers every cell of the first.
  ShowStatus(" Generating shadows... ");
  for (int sx = 64; sx < 72; ++sx) {
    for (int sy = 184; sy < 192; ++sy) {
      EXPECT_EQ(Pixel(sx, sy), 0) << "the leading blank clears its cell";
    }
  }
}

}  // namespace

namespace {

TEST(UnmadePoint, ReadingOneTrapsInTests) {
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
