// The rectangle subdivision over the whole grid, watched: the calls it makes,
// the lines it lays and how deep its calls nest; and watching it changes
// nothing it does.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "fp_traps.h"
#include "rectangle_subdivision.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

struct Tally {
  std::uint64_t Calls = 0;
  std::uint64_t Lines = 0;
  std::uint32_t Depth = 0;
  std::uint32_t Deepest = 0;
};
Tally Counted;

struct Counting {
  static void Enter() {
    ++Counted.Calls;
    if (++Counted.Depth > Counted.Deepest) {
      Counted.Deepest = Counted.Depth;
    }
  }
  static void Leave() { --Counted.Depth; }
  static void Line() { ++Counted.Lines; }
};

// What a subdivision of the whole grid did: every height, every video write
// in order, the key checks and the draws.
struct Done {
  std::vector<std::uint32_t> Heights;
  std::vector<std::uint16_t> Writes;
  std::uint64_t KeyChecks = 0;
  std::uint64_t Draws = 0;
};

// The subdivision of the whole grid from edges of known heights, on the
// machine's own random source, seeded from the clock.
template <typename Subdivide>
Done SubdivideWholeGrid(Subdivide subdivide) {
  pc::ScriptedScreen screen;
  screen.RecordVideoWrites = true;
  screen.Start();
  SetVideoMode(GraphicsMode);
  AllocateGrids();
  SeedFromClock();
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      if (x == 1 || x == GridWidth || y == 1 || y == GridHeight) {
        HeightAt(x, y) = static_cast<float>((x * 7 + y * 3) % 17) / 16.0F - 0.5F;
      }
    }
  }
  {
    const testing_support::InvalidOperationTrap trap;  // no unmade point is read
    subdivide();
  }
  Done done;
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      done.Heights.push_back(std::bit_cast<std::uint32_t>(HeightAt(x, y)));
    }
  }
  done.Writes = screen.VideoWriteOffsets();
  done.KeyChecks = pc::TheMachine().KeyChecks.Total();
  done.Draws = screen.RandomDraws();
  return done;
}

TEST(RectangleSubdivision, CallsLaysAndNestsAsItShouldAndIsTheSameWatchedOrNot) {
  const Done program = SubdivideWholeGrid([] { SubdivideRect(1, 1, GridWidth, GridHeight); });
  Counted = Tally{};
  const Done watched =
      SubdivideWholeGrid([] { subdivision::Subdivide<Counting>(1, 1, GridWidth, GridHeight); });

  EXPECT_EQ(Counted.Calls, testing_support::Subdivisions);
  EXPECT_EQ(Counted.Lines, 29944U);
  EXPECT_EQ(Counted.Deepest, 17U);
  EXPECT_EQ(Counted.Depth, 0U);
  EXPECT_EQ(program.KeyChecks, testing_support::Subdivisions);  // one for each call
  EXPECT_EQ(program.Writes.size(), 318U * 198U);                // every inner point once

  EXPECT_EQ(watched.KeyChecks, program.KeyChecks);
  EXPECT_EQ(watched.Draws, program.Draws);
  EXPECT_TRUE(watched.Writes == program.Writes);
  EXPECT_TRUE(watched.Heights == program.Heights);
}

}  // namespace
