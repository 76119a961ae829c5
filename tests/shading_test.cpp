#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "light_and_shade.h"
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
      {(ExtendedReal(1) / 15).ToFloat(), 2},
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
  void Start(float height, ExtendedReal lightDraw) {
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

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Heights of the eight neighbours of (x, y) on a plane h = a dx + b dy.
void Slope(std::int16_t x, std::int16_t y, double a, double b) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      HeightAt(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy)) =
          static_cast<float>(a * dx + b * dy);
    }
  }
}

TEST_F(ShadingTest, TheLightComesFromTheDrawnDirectionInTheUpperHalf) {
  // t = draw x pi: from the right (t = 0), the top right, the top, the top
  // left and the left; the light vector bit for bit, signed zeros included.
  struct Case {
    double Draw;
    float X, Y, Z;
  };
  const Case cases[] = {
      {0.0, 0x1.6a09e6p-1F, -0.0F, 0x1.6a09e6p-1F},
      {0.25, 0x1p-1F, -0x1p-1F, 0x1.6a09e6p-1F},
      {0.5, -0x1.0980c6p-25F, -0x1.6a09e6p-1F, 0x1.6a09e6p-1F},
      {0.75, -0x1p-1F, -0x1p-1F, 0x1.6a09e6p-1F},
      {1.0, -0x1.6a09e6p-1F, 0x1.0980c6p-24F, 0x1.6a09e6p-1F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Draw);
    Start(0.0F, ExtendedReal(c.Draw));
    // Ground facing the light squarely at (100, 100), and ground whose
    // normal is square to it at (200, 100): the direction (cos t, -sin t, 1)
    // worked out here from the draw, apart from the code's.
    const double t = c.Draw * std::acos(-1.0);
    Slope(100, 100, -std::cos(t) / 12, std::sin(t) / 12);
    Slope(200, 100, std::cos(t) / 12, -std::sin(t) / 12);
    ShadeRelief();
    EXPECT_EQ(Bits(LightVector[0]), Bits(c.X));
    EXPECT_EQ(Bits(LightVector[1]), Bits(c.Y));
    EXPECT_EQ(Bits(LightVector[2]), Bits(c.Z));
    EXPECT_EQ(ShadeAt(100, 100), 15);
    EXPECT_EQ(ShadeAt(200, 100), 1);
  }
}

TEST_F(ShadingTest, OpenSeaIsShadeElevenWhateverTheLightAndBorderIsUntouched) {
  for (const double draw : {0.0, 0.37, 1.0}) {
    Start(SeaHeight, ExtendedReal(draw));
    ShadeRelief();
    const pc::Machine &m = pc::TheMachine();
    EXPECT_EQ(m.VideoWrites.Total(), 318U * 198U);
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
  Start(0.5F, ExtendedReal(0.25));
  HeightAt(100, 100) = 0.9F;
  ShadeRelief();
  EXPECT_EQ(ShadeAt(100, 100), 11);
  EXPECT_NE(ShadeAt(99, 100), 11);
  EXPECT_NE(ShadeAt(101, 100), 11);
  EXPECT_EQ(ShadeAt(102, 100), 11);
}

TEST_F(ShadingTest, GroundFacingAwayFromTheLightIsDarkest) {
  // Light from the right; the wall east of column 100 faces west.
  Start(0.0F, 0);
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
  Start(SeaHeight, 0);
  pc::PressKey(testing_support::Key('a'));
  ShadeRelief();
  EXPECT_EQ(pc::TheMachine().VideoWrites.Total(), 0U);
  EXPECT_EQ(pc::TheMachine().KeyChecks.Total(), 318U);
  EXPECT_EQ(ShadeAt(2, 2), InitialShade);
}

}  // namespace
