// One whole run without a key press until the final wait.
#include <gtest/gtest.h>

#include <vector>

#include "fp_traps.h"
#include "plotting.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

using testing_support::EdgePoints;

// The program runs once for the whole suite, and the tests only read what that run left in
// screen_, exitCode_ and pc::TheMachine(), so their order does not matter. The members are static
// because GoogleTest builds a new fixture object for each test.
class FullRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The trap lasts until this function returns, so it covers the run but not the tests' own
    // float arithmetic.
    const testing_support::InvalidOperationTrap trap;  // no unmade point is read
    screen_ = new pc::ScriptedScreen;
    // This has to be set before Run, since the tests look at the recorded writes only afterwards.
    screen_->RecordVideoWrites = true;
    screen_->KeyAt(pc::Moment::Wait, 0, testing_support::Key('q', 0x10));
    exitCode_ = screen_->Run();
  }
  static void TearDownTestSuite() {
    delete screen_;
    screen_ = nullptr;
  }
  // Video writes made before the second status message: the generation pass.
  static std::uint64_t GenerationWrites() {
    // The list is indexed by console character, so the entry at the first message's length belongs
    // to the first character of the second message.
    return screen_->VideoWritesAtConsole()[testing_support::FirstMessage.size()];
  }

  static pc::ScriptedScreen *screen_;
  static int exitCode_;
};

pc::ScriptedScreen *FullRunTest::screen_ = nullptr;
// Starts at a value other than 0, so that a run which never finished cannot pass for a successful
// one.
int FullRunTest::exitCode_ = -1;

TEST_F(FullRunTest, EndsWithTheThreeNoticeLinesAloneOnTheClearedTextScreen) {
  const std::string notice[] = {
      "Landform: a fractal landscape, grown point by point and lit as a relief map.",
      "Copyright (c) 2026 the Landform developers.",
      "Free software under the MIT licence: use it, change it and pass copies on.",
  };
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(exitCode_, 0);
  EXPECT_EQ(m.Mode, TextMode);
  EXPECT_EQ(screen_->Counts().ReadKeyCalls, 1U);
  EXPECT_EQ(screen_->StandardOutput(), "");
  for (int row = 0; row < pc::TextRows; ++row) {
    for (int column = 0; column < pc::TextColumns; ++column) {
      const pc::TextCell cell = m.Text[static_cast<std::size_t>(row * pc::TextColumns + column)];
      // The row is tested first, so notice is never indexed past its three lines. Cells to the
      // right of a line's text count as cleared screen.
      const bool inNotice = row < 3 && static_cast<std::size_t>(column) < notice[row].size();
      ASSERT_EQ(cell.Character, inNotice ? notice[row][static_cast<std::size_t>(column)] : ' ')
          << column << "," << row;
      ASSERT_EQ(cell.Attribute, inNotice ? TextColour : 0x07) << column << "," << row;
    }
  }
  EXPECT_EQ(m.CursorColumn, 0);
  EXPECT_EQ(m.CursorRow, 3);
}

TEST_F(FullRunTest, DrawsAndChecksKeysTheExpectedNumberOfTimes) {
  const pc::Machine &m = pc::TheMachine();
  // Four corners take one draw each and the other 63,996 points two each, which makes 127,996. The
  // one added is the light's.
  EXPECT_EQ(screen_->RandomDraws(), 127996U + 1U);
  EXPECT_EQ(m.KeyChecks.Total(), testing_support::KeyChecks);
  EXPECT_EQ(m.Allocations, 321U);
}

TEST_F(FullRunTest, GivesEveryPointItsHeightOnceInOrder) {
  const std::vector<std::uint16_t> &offsets = screen_->VideoWriteOffsets();
  // Stops the test on a mismatch, because the loops and indexes below rely on this count. It is
  // one write for each point of a 320 x 200 picture.
  ASSERT_EQ(GenerationWrites(), 64000U);
  std::vector<int> written(64000, 0);
  for (std::uint64_t i = 0; i < GenerationWrites(); ++i) {
    ++written[offsets[i]];
  }
  // With 64,000 writes over 64,000 offsets, a point drawn twice would leave another at 0. The
  // first wrong offset is reported.
  for (int offset = 0; offset < 64000; ++offset) {
    ASSERT_EQ(written[static_cast<std::size_t>(offset)], 1) << offset;
  }
  EXPECT_EQ(offsets[0], 0);                                     // (1, 1)
  EXPECT_EQ(offsets[1], 319);                                   // (320, 1)
  // The offset of (x, y) is (y - 1) * 320 + (x - 1), so (161, 101) gives 32,160. The edge points
  // fill the indexes below EdgePoints, which makes this the first write after them.
  EXPECT_EQ(offsets[EdgePoints], 100 * 320 + 160);              // (161, 101), the first inside
  EXPECT_EQ(offsets[GenerationWrites() - 1], 197 * 320 + 318);  // (319, 198), the last
  // The second term counts the writes after the generation pass: 62,964, as many as there are
  // points inside the one-point border.
  EXPECT_EQ(offsets.size(), 64000U + 318U * 198U);
}

TEST_F(FullRunTest, FloodsTheSeaFlat) {
  int sea = 0;
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      const float h = HeightAt(x, y);
      // The comparison with SeaHeight is exact, so a height merely near it gets no allowance. A
      // NaN fails too, as both comparisons are then false.
      ASSERT_TRUE(h == SeaHeight || h >= 0.0F) << x << "," << y << ": " << h;
      ASSERT_LE(h, 1.0F);
      sea += h == SeaHeight ? 1 : 0;
    }
  }
  // The checks above would also hold for a landscape without any sea, so at least one flooded
  // point is required.
  EXPECT_GT(sea, 0);
}

TEST_F(FullRunTest, WritesBothStatusMessagesAtTheirCell) {
  const std::string &console = screen_->ConsoleText();
  EXPECT_EQ(
      console.substr(0, testing_support::MessageCharacters),
      std::string(testing_support::FirstMessage) + std::string(testing_support::SecondMessage));
  EXPECT_EQ(screen_->VideoWritesAtConsole()[0], 0U);  // before any point
}

}  // namespace
