/*
 * Checks the recursive midpoint filling of height grid rows and columns by feeding it scripted
 * random numbers. Each test starts the fixture with its stream, sets the two end heights,
 * displaces the line between them, then reads back heights, the count of draws and the recorded
 * video offsets. The order of those offsets shows the order in which points were filled.
 */
#include <gtest/gtest.h>

#include <set>

#include "line_displacement.h"
#include "scripted_fixture.h"
#include "terrain_grids.h"

namespace {

class DisplacementTest : public ::testing::Test {
 protected:
  // Grids are allocated here, so call this before touching HeightAt.
  void Start(std::vector<ExtendedReal> stream) {
    screen_.RandomStream = std::move(stream);
    screen_.RecordVideoWrites = true;
    screen_.Start();
    SetVideoMode(GraphicsMode);
    AllocateGrids();
  }
  [[nodiscard]] std::uint64_t Draws() const { return screen_.RandomDraws(); }
  pc::ScriptedScreen screen_;
};

TEST_F(DisplacementTest, NoPointBetweenEndsDrawsNothing) {
  Start({});
  HeightAt(5, 1) = 0.5F;
  HeightAt(6, 1) = 0.5F;
  DisplaceRow(5, 5, 1);
  DisplaceRow(5, 6, 1);
  DisplaceColumn(3, 4, 7);
  EXPECT_EQ(Draws(), 0U);
  EXPECT_TRUE(screen_.VideoWriteOffsets().empty());
}

// For length 2 the cases fit mean + (r1 - 0.5) * 4/125 + (r2 - 0.5) * 8/125, clamped to -1..1.
// Draws of 1 and 0 give 2/125 - 4/125 = -2/125.
TEST_F(DisplacementTest, MidpointIsMeanPlusBothOffsetsWithFirstDrawScaledByLength) {
  struct Case {
    float First, Last;
    ExtendedReal R1, R2;
    float Expected;
  };
  const Case cases[] = {
      {0.0F, 0.0F, 1, 1, (ExtendedReal(6) / 125).ToFloat()},
      {0.0F, 0.0F, 1, 0, (ExtendedReal(-2) / 125).ToFloat()},  // r1 scales with length 2
      {0.0F, 0.0F, 0, 1, (ExtendedReal(2) / 125).ToFloat()},
      {0.25F, 0.75F, ExtendedReal(0.5), ExtendedReal(0.5), 0.5F},
      {1.0F, 1.0F, 1, 1, 1.0F},     // clamped
      {-1.0F, -1.0F, 0, 0, -1.0F},  // clamped
      // The mean in extended precision: 0.5 + 2^-25, which a float sum of the
      // ends would round to 0.5; less 1/64 the one rounding keeps the 2^-25.
      {1.0F, 0x1p-24F, ExtendedReal(3.0 / 256.0), ExtendedReal(0.5), 0x1.f00002p-2F},
  };
  for (const Case &c : cases) {
    // Draws and writes are expected to count from zero again for each case.
    Start({c.R1, c.R2});
    HeightAt(10, 4) = c.First;
    HeightAt(12, 4) = c.Last;
    DisplaceRow(10, 12, 4);
    EXPECT_EQ(HeightAt(11, 4), c.Expected);
    EXPECT_EQ(Draws(), 2U);
    ASSERT_EQ(screen_.VideoWriteOffsets().size(), 1U);
    // Column 11 of row 4, both counted from 1.
    EXPECT_EQ(screen_.VideoWriteOffsets()[0], 3 * 320 + 10);
  }
}

TEST_F(DisplacementTest, LongRowFillsEveryInnerPointOnceInPreOrder) {
  // Two draws for each of the 318 points between the ends.
  Start(std::vector<ExtendedReal>(2 * 318, ExtendedReal(0.75)));
  HeightAt(1, 1) = -0.25F;
  HeightAt(320, 1) = 0.25F;
  DisplaceRow(1, 320, 1);
  EXPECT_EQ(Draws(), 636U);
  const std::vector<std::uint16_t> &offsets = screen_.VideoWriteOffsets();
  ASSERT_EQ(offsets.size(), 318U);
  EXPECT_EQ(offsets[0], 160);  // column 161
  EXPECT_EQ(offsets[1], 80);   // column 81
  EXPECT_EQ(offsets[2], 40);   // column 41
  // As many distinct offsets as writes, so no point is filled twice.
  EXPECT_EQ(std::set<std::uint16_t>(offsets.begin(), offsets.end()).size(), 318U);
  for (std::int16_t x = 1; x <= 320; ++x) {
    EXPECT_GE(HeightAt(x, 1), -1.0F);
    EXPECT_LE(HeightAt(x, 1), 1.0F);
  }
}

TEST_F(DisplacementTest, ColumnFillsDownItsOwnColumnOnly) {
  // Draws of one half make both offsets zero, leaving the mean of the ends.
  Start(std::vector<ExtendedReal>(2 * 198, ExtendedReal(0.5)));
  HeightAt(7, 1) = 0.0F;
  HeightAt(7, 200) = 0.5F;
  DisplaceColumn(1, 200, 7);
  const std::vector<std::uint16_t> &offsets = screen_.VideoWriteOffsets();
  ASSERT_EQ(offsets.size(), 198U);
  EXPECT_EQ(offsets[0], 100 * 320 + 6);  // row 101, the middle nearer the end
  for (const std::uint16_t offset : offsets) {
    EXPECT_EQ(offset % 320, 6);
  }
  // With both draws at one half the heights lie on the straight line.
  EXPECT_FLOAT_EQ(HeightAt(7, 101), 0.25F);
}

}  // namespace
