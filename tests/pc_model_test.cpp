// The PC model on its own: keyboard, console, palette registers, random source.
#include <gtest/gtest.h>

#include <cmath>

#include "picture/dac_colours.h"
#include "scripted_fixture.h"

namespace {

using testing_support::Extended;
using testing_support::Key;
using testing_support::TextRow;

class PcModelTest : public ::testing::Test {
 protected:
  void SetUp() override { screen_.Start(); }
  pc::ScriptedScreen screen_;
};

// The sixteenth press must return false and leave the first fifteen in order.
TEST_F(PcModelTest, KeyBufferHoldsFifteenAndDropsTheRest) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pc::PressKey(Key(static_cast<char>('a' + i))), i < 15);
  }
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(pc::TheMachine().Keys.Count(), 15);  // KeyWaiting takes nothing
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(ReadKeyCode(), 'a' + i);
  }
  EXPECT_FALSE(KeyWaiting());
}

// An extended key takes two reads, first 0 and then its scan code, and counts as waiting until
// both are done. A stroke of 0 with scan code 0 owes nothing and reads as the single code 3.
TEST_F(PcModelTest, ExtendedKeyOwesItsScanCodeAndCtrlBreakCodeReadsAsThree) {
  pc::PressKey(Extended(0x4B));
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(KeyWaiting());  // the owed code
  EXPECT_EQ(ReadKeyCode(), 0x4B);
  EXPECT_FALSE(KeyWaiting());
  pc::PressKey(pc::KeyStroke{0, 0});
  EXPECT_EQ(ReadKeyCode(), 3);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(PcModelTest, SignalledCtrlBreakMakesAKeyWaitAndEndsAtTheNextText) {
  pc::SignalCtrlBreak();
  EXPECT_TRUE(pc::CtrlBreakSignalled());
  // This call has an effect: it reports a key and takes back the signal, yet the break stays
  // pending for the next text output.
  EXPECT_TRUE(KeyWaiting());
  EXPECT_FALSE(pc::CtrlBreakSignalled());
  pc::PressKey(Key('z'));
  try {
    WriteConsoleText("ab");
    FAIL() << "the run went on";
  } catch (const pc::ProgramEnded &ended) {
    EXPECT_EQ(ended.Code, 255);
  }
  // The text is written in full before ^C, and the z still in the buffer is thrown away.
  EXPECT_EQ(TextRow(0), "ab^C");
  EXPECT_TRUE(pc::TheMachine().Keys.Empty());
}

TEST_F(PcModelTest, TeletypeWrapsScrollsAndActsOnControls) {
  SetConsoleThroughBios(true);
  SetTextAttribute(15);
  SetVideoMode(TextMode);
  WriteConsoleText(std::string(85, 'x'));
  EXPECT_EQ(TextRow(0), std::string(80, 'x'));
  EXPECT_EQ(TextRow(1), "xxxxx");
  // The cursor stands after the fifth x. Two backspaces put y in column 3 (from 0) without
  // erasing, the carriage return puts z in column 0, and the bell draws nothing.
  WriteConsoleText("\b\by\rz\a");
  EXPECT_EQ(TextRow(1), "zxxyx");
  SetTextCursor(1, 25);
  WriteConsoleLine("bottom");
  EXPECT_EQ(TextRow(23), "bottom");  // scrolled up one row
  EXPECT_EQ(TextRow(24), "");
  EXPECT_EQ(TextRow(0), "zxxyx");
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(m.Text[24 * 80].Attribute, 15);
  // Positions count from 1, so 81, 0 and 26 lie just past the edges of 80 by 25. The cursor must
  // stay where the line's end left it, at column 0 of row 24 counted from 0.
  SetTextCursor(81, 1);  // outside the window: ignored
  SetTextCursor(0, 1);
  SetTextCursor(1, 26);
  EXPECT_EQ(m.CursorColumn, 0);
  EXPECT_EQ(m.CursorRow, 24);
}

TEST_F(PcModelTest, GraphicsCellIsReplacedWholeAndDirectTextStaysInTextMemory) {
  SetVideoMode(GraphicsMode);
  pc::Machine &m = pc::TheMachine();
  WriteConsoleText("Q");  // not yet through the BIOS: text memory only
  EXPECT_EQ(m.Text[0].Character, 'Q');
  for (int i = 0; i < 64000; ++i) {
    ASSERT_EQ(m.Video[static_cast<std::size_t>(i)], 0);
  }
  SetConsoleThroughBios(true);
  SetTextAttribute(15);
  // The cell is filled with 200 first, so a glyph drawn without its background would leave 200s
  // behind and fail the check below.
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      m.Video[static_cast<std::size_t>(i * 320 + 8 + j)] = 200;
    }
  }
  // Column 2 starts at pixel 8, so A covers x 8 to 15 and the blank 16 to 23; lit pixels may
  // appear only in the first.
  SetTextCursor(2, 1);
  WriteConsoleText("A ");
  int lit = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 16; ++j) {
      const std::uint8_t pixel = m.Video[static_cast<std::size_t>(i * 320 + 8 + j)];
      ASSERT_TRUE(pixel == 0 || (pixel == 15 && j < 8));
      lit += pixel == 15 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 8);
  EXPECT_EQ(m.Video[8 * 320 + 8], 0);
}

TEST_F(PcModelTest, DacIndexMovesOnAfterEveryThirdComponentAndWraps) {
  SetDacWriteIndex(255);
  // The six values fill entry 255 and then entry 0, and 66 keeps only its low six bits: 66 - 64 =
  // 2.
  for (const std::uint8_t value : {1, 2, 3, 4, 5, 66}) {
    WriteDacComponent(value);
  }
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(m.Dac[255].Red, 1);
  EXPECT_EQ(m.Dac[255].Blue, 3);
  EXPECT_EQ(m.Dac[0].Red, 4);
  EXPECT_EQ(m.Dac[0].Blue, 2);  // six bits only
  EXPECT_EQ(m.DacIndex, 1);
}

TEST_F(PcModelTest, SixBitColoursExpandRounded) {
  EXPECT_EQ(pc::Expand6To8(0), 0);
  EXPECT_EQ(pc::Expand6To8(1), 4);
  // 32 * 255 / 63 is 129.5 and 62 gives 250.95, so cutting the fraction instead of rounding would
  // fail on both.
  EXPECT_EQ(pc::Expand6To8(32), 130);
  EXPECT_EQ(pc::Expand6To8(62), 251);
  EXPECT_EQ(pc::Expand6To8(63), 255);
}

TEST_F(PcModelTest, RandomSourceIsSeededByTheClockAndUniform) {
  pc::TheMachine().StartClock = ClockReading{23, 59, 59, 99};
  SeedFromClock();
  const ExtendedReal first = RandomUnit();
  SeedFromClock();
  EXPECT_EQ(RandomUnit(), first);
  // One hundredth less must already change the first draw.
  pc::TheMachine().StartClock->Hundredths = 98;
  SeedFromClock();
  EXPECT_NE(RandomUnit(), first);

  double sum = 0;
  double low = 1;
  double high = 0;
  constexpr int Draws = 200000;
  for (int i = 0; i < Draws; ++i) {
    const double r = RandomUnit().ToDouble();
    ASSERT_GE(r, 0.0);
    // Exactly 1 is allowed, as the largest generator output maps to it.
    ASSERT_LE(r, 1.0);
    sum += r;
    low = std::min(low, r);
    high = std::max(high, r);
  }
  // The mean of 200000 uniform draws strays by about 0.0006, so 0.005 is a wide margin. The seed
  // is fixed above, so the draws repeat from run to run.
  EXPECT_NEAR(sum / Draws, 0.5, 0.005);
  EXPECT_LT(low, 1e-4);
  EXPECT_GT(high, 1 - 1e-4);
}

// The generator's count of its outputs is worked out from its state: it must
// be the number of outputs drawn, across seedings too.
TEST(Pcg32, CountsItsOutputsFromItsState) {
  pc::Pcg32 generator;
  std::uint64_t drawn = 0;
  for (const std::uint64_t count : {0U, 1U, 2U, 3U, 255U, 256U, 257U, 127997U}) {
    for (std::uint64_t i = 0; i < count; ++i) {
      generator.Next();
    }
    drawn += count;
    ASSERT_EQ(generator.Outputs(), drawn);
    // The total must carry over each new seed and sequence; it stands at 6 after the first four
    // counts and at 128771 after the last.
    generator.Seed(count * 0x9E3779B97F4A7C15ULL, count);
    ASSERT_EQ(generator.Outputs(), drawn) << "seeding draws nothing";
  }
}

// Ten bytes take up 16, so 80 more leave at most 4 of the 100 and a request for 5 gets null.
// Without the rounding it would still fit.
TEST_F(PcModelTest, HeapHandsOutAlignedBlocksUntilFull) {
  pc::Heap heap(100);
  EXPECT_NE(heap.Take(10), nullptr);
  EXPECT_EQ(heap.Used(), 16U);
  EXPECT_NE(heap.Take(80), nullptr);
  EXPECT_EQ(heap.Take(5), nullptr);
}

}  // namespace
