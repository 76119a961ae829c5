#include <gtest/gtest.h>

#include <cmath>

#include "plotting.h"
#include "relief_shading.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

using testing_support::Pixel;

TEST(ShadeForCosine, StepsWhereFifteenTimesTheCosineIsWhole) {
  struct Case {
    float Cosine;
    int Shade;
  };
  const Case cases[] = {
      {-0.5F, 1},
      {0.0F, 1},
      {0.0666666627F, 1},  // largest float below 1/15
      {static_cast<float>(1.0L / 15.0L), 2},
      {0.533333302F, 8},  // largest float below 8/15
      {0.7071068F, 11},
      {std::nextafter(1.0F, 0.0F), 15},
      {1.0F, 15},
      {1.0F + 0x1p-23F, 15},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ShadeForCosine(c.Cosine), c.Shade) << c.Cosine;
  }
}

TEST(Normalize3, GivesUnitLengthInFloats) {
  float a = 3.0F;
  float b = 0.0F;
  float c = 4.0F;
  Normalize3(a, b, c);
  EXPECT_EQ(a, 0.6F);
  EXPECT_EQ(b, 0.0F);
  EXPECT_EQ(c, 0.8F);
}

class ShadingTest : public ::testing::Test {
 protected:
  // A grid of one height everywhere; the light draw gives t = draw x pi.
  void Start(float height, long double lightDraw) {
    screen_.RandomStream = {lightDraw};
    screen_.Start();
    SetVideoMode(GraphicsMode);
    AllocateGrids();
    for (std::int16_t x = 1; x <= GridWidth; ++x) {
      for (std::int16_t y = 1; y <= GridHeight; ++y) {
        HeightAt(x, y) = height;
      }
    }
  }
  pc::ScriptedScreen screen_;
};

TEST_F(ShadingTest, LightFromTheRightWhenTheDrawIsZero) {
  Start(SeaHeight, 0.0L);
  ShadeRelief();
  const auto component = static_cast<float>(1.0L / static_cast<float>(std::sqrt(2.0L)));
  EXPECT_EQ(LightVector[0], component);
  EXPECT_EQ(LightVector[1], 0.0F);
  EXPECT_EQ(LightVector[2], component);
}

TEST_F(ShadingTest, OpenSeaIsShadeElevenWhateverTheLightAndBorderIsUntouched) {
  for (const long double draw : {0.0L, 0.37L, 1.0L}) {
    Start(SeaHeight, draw);
    ShadeRelief();
    const pc::Machine &m = pc::TheMachine();
    EXPECT_EQ(m.Count.VideoWrites, 318U * 198U);
    for (std::int16_t x = 1; x <= GridWidth; ++x) {
      for (std::int16_t y = 1; y <= GridHeight; ++y) {
        const bool border = x == 1 || x == GridWidth || y == 1 || y == GridHeight;
        ASSERT_EQ(ShadeAt(x, y), border ? InitialShade : 11) << x << "," << y;
        ASSERT_EQ(Pixel(x - 1, y - 1), border ? 0 : 41) << x << "," << y;
      }
    }
  }
}

TEST_F(ShadingTest, APointsOwnHeightDoesNotEnterItsShade) {
  Start(0.5F, 0.25L);
  HeightAt(100, 100) = 0.9F;
  ShadeRelief();
  EXPECT_EQ(ShadeAt(100, 100), 11);
  EXPECT_NE(ShadeAt(99, 100), 11);
  EXPECT_NE(ShadeAt(101, 100), 11);
  EXPECT_EQ(ShadeAt(102, 100), 11);
}

TEST_F(ShadingTest, GroundFacingAwayFromTheLightIsDarkest) {
  // Light from the right; the wall east of column 100 faces west.
  Start(0.0F, 0.0L);
  for (std::int16_t y = 1; y <= GridHeight; ++y) {
    for (std::int16_t x = 101; x <= GridWidth; ++x) {
      HeightAt(x, y) = 1.0F;
    }
  }
  ShadeRelief();
  EXPECT_EQ(ShadeAt(100, 50), 1);
  EXPECT_EQ(ShadeAt(101, 50), 1);
  EXPECT_EQ(Pixel(99, 49), 15 * 2 + 1);  // height 0 is water
}

TEST_F(ShadingTest, AWaitingKeySkipsEveryColumn) {
  Start(SeaHeight, 0.0L);
  pc::PressKey(testing_support::Key('a'));
  ShadeRelief();
  EXPECT_EQ(pc::TheMachine().Count.VideoWrites, 0U);
  EXPECT_EQ(pc::TheMachine().Count.KeyWaitingCalls, 318U);
  EXPECT_EQ(ShadeAt(2, 2), InitialShade);
}

}  // namespace
