// The PC services, exactly as the program relies on them: mode sets, the
// teletype path and its controls, the cursor, the DAC registers, the random
// source and the clock.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "scripted_fixture.h"

namespace {

using testing_support::TextRow;

constexpr std::uint8_t Attribute = 15;  // bright white on black, the text colour of a run

class PcServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { screen_.Start(); }
  static pc::Machine &M() { return pc::TheMachine(); }
  // Every cell and pixel something else, the cursor away from home.
  static void Dirty() {
    M().Video.fill(0xAB);
    M().Text.fill(pc::TextCell{'x', 0x4E});
    SetTextCursor(11, 8);
  }
  // Text mode with the console as the run sets it: through the BIOS, colour 15.
  static void StartText() {
    SetConsoleThroughBios(true);
    SetTextAttribute(Attribute);
    SetVideoMode(TextMode);
  }
  pc::ScriptedScreen screen_;
};

TEST_F(PcServicesTest, AModeSetClearsItsScreenAndHomesTheCursorButKeepsTheWindow) {
  for (const std::uint8_t mode : {GraphicsMode, TextMode}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Dirty();
    ASSERT_EQ(M().CursorColumn, 10);
    SetVideoMode(mode);
    EXPECT_EQ(M().Mode, mode);
    EXPECT_EQ(M().CursorColumn, 0);
    EXPECT_EQ(M().CursorRow, 0);
    EXPECT_EQ(M().WindowColumns, 80);
    EXPECT_EQ(M().WindowRows, 25);
    if (mode == GraphicsMode) {
      for (int i = 0; i < pc::VideoBytes; ++i) {
        ASSERT_EQ(M().Video[static_cast<std::size_t>(i)], 0) << "byte " << i;
      }
    } else {
      for (int i = 0; i < pc::TextColumns * pc::TextRows; ++i) {
        const pc::TextCell cell = M().Text[static_cast<std::size_t>(i)];
        ASSERT_EQ(cell.Character, ' ') << "cell " << i;
        ASSERT_EQ(cell.Attribute, 0x07) << "cell " << i;
      }
    }
  }
}

struct TeletypeCase {
  const char *Name;
  std::int16_t Column, Row;  // where the cursor is put first, 1-based
  const char *Text;
  std::vector<std::pair<int, std::string>> Rows;  // 0-based row, its text with trailing blanks cut
  int CursorColumn, CursorRow;                    // 0-based, afterwards
};

void PrintTo(const TeletypeCase &c, std::ostream *out) { *out << c.Name; }

class TeletypeTest : public PcServicesTest, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(TeletypeTest, DrawsMovesAndActsOnControlsAsTheBiosDoes) {
  const TeletypeCase &c = GetParam();
  StartText();
  WriteConsoleText("first");  // on row 0, to show what a scroll does to it
  SetTextCursor(c.Column, c.Row);
  WriteConsoleText(c.Text);
  for (const auto &[row, text] : c.Rows) {
    EXPECT_EQ(TextRow(row), text) << "row " << row;
  }
  EXPECT_EQ(M().CursorColumn, c.CursorColumn);
  EXPECT_EQ(M().CursorRow, c.CursorRow);
  for (int i = 0; i < pc::TextColumns * pc::TextRows; ++i) {
    const pc::TextCell cell = M().Text[static_cast<std::size_t>(i)];
    if (cell.Character != ' ') {
      ASSERT_EQ(cell.Attribute, Attribute) << "cell " << i;
    }
  }
}

const std::string Blanks78(78, ' ');

INSTANTIATE_TEST_SUITE_P(
    Controls, TeletypeTest,
    ::testing::Values(
        TeletypeCase{"CarriageReturnGoesToTheLeftEdge", 1, 3, "abc\rX", {{2, "Xbc"}}, 1, 2},
        TeletypeCase{"LineFeedKeepsTheColumn", 1, 3, "ab\ncd", {{2, "ab"}, {3, "  cd"}}, 4, 3},
        TeletypeCase{"BackspaceStepsBack", 1, 3, "abc\b\bX", {{2, "aXc"}}, 2, 2},
        TeletypeCase{"BackspaceAtTheLeftEdgeStays", 1, 3, "\b\bX", {{1, ""}, {2, "X"}}, 1, 2},
        TeletypeCase{"BellDrawsNothing", 1, 3, "a\ab", {{2, "ab"}}, 2, 2},
        TeletypeCase{"WrapAtTheRightEdge", 79, 3, "abc", {{2, Blanks78 + "ab"}, {3, "c"}}, 1, 3},
        TeletypeCase{
            "LineFeedOnTheBottomRowScrolls", 1, 25, "ab\n", {{0, ""}, {23, "ab"}, {24, ""}}, 2, 24},
        TeletypeCase{"WrapOnTheBottomRowScrolls",
                     80,
                     25,
                     "ab",
                     {{0, ""}, {23, std::string(79, ' ') + "a"}, {24, "b"}},
                     1,
                     24}),
    [](const ::testing::TestParamInfo<TeletypeCase> &info) {
      return std::string(info.param.Name);
    });

TEST_F(PcServicesTest, TheRowAScrollBringsInIsBlankInTheTextAttribute) {
  StartText();
  SetTextCursor(1, 25);
  WriteConsoleText("\n");
  for (int column = 0; column < pc::TextColumns; ++column) {
    const pc::TextCell cell = M().Text[static_cast<std::size_t>(24 * pc::TextColumns + column)];
    ASSERT_EQ(cell.Character, ' ') << column;
    ASSERT_EQ(cell.Attribute, Attribute) << column;
  }
}

TEST_F(PcServicesTest, InGraphicsModeTheWindowStaysEightyColumnsAndAScrollMovesThePicture) {
  SetConsoleThroughBios(true);
  SetTextAttribute(Attribute);
  SetVideoMode(GraphicsMode);
  SetTextCursor(80, 1);
  WriteConsoleText("A");
  EXPECT_EQ(M().CursorColumn, 0);
  EXPECT_EQ(M().CursorRow, 1);

  for (int i = 0; i < pc::VideoBytes; ++i) {
    M().Video[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / pc::VideoWidth + 50);
  }
  SetTextCursor(1, 25);
  WriteConsoleText("\n");  // a line feed on the bottom row: one 8-pixel text row up
  EXPECT_EQ(M().CursorRow, 24);
  for (int sy = 0; sy < pc::VideoHeight; ++sy) {
    const int expected = sy < 192 ? sy + 8 + 50 : Attribute;
    for (int sx = 0; sx < pc::VideoWidth; ++sx) {
      ASSERT_EQ(testing_support::Pixel(sx, sy), expected) << sx << "," << sy;
    }
  }
}

TEST_F(PcServicesTest, ACursorOutsideTheWindowIsIgnored) {
  struct Position {
    std::int16_t Column, Row;
    bool Inside;
  };
  const Position positions[] = {
      {1, 1, true},   {80, 25, true},  {0, 1, false},     {81, 1, false},     {1, 0, false},
      {1, 26, false}, {-1, -1, false}, {32767, 5, false}, {5, -32768, false},
  };
  for (const Position &p : positions) {
    SetTextCursor(6, 7);
    SetTextCursor(p.Column, p.Row);
    EXPECT_EQ(M().CursorColumn, p.Inside ? p.Column - 1 : 5) << p.Column << "," << p.Row;
    EXPECT_EQ(M().CursorRow, p.Inside ? p.Row - 1 : 6) << p.Column << "," << p.Row;
  }
}

TEST_F(PcServicesTest, SettingTheDacIndexStartsANewEntryAtRed) {
  SetDacWriteIndex(5);
  WriteDacComponent(10);
  WriteDacComponent(20);  // entry 5 left half written
  SetDacWriteIndex(9);
  for (const std::uint8_t value : {1, 2, 3, 4}) {
    WriteDacComponent(value);
  }
  EXPECT_EQ(M().Dac[5].Red, 10);
  EXPECT_EQ(M().Dac[5].Green, 20);
  EXPECT_EQ(M().Dac[5].Blue, 0);
  EXPECT_EQ(M().Dac[9].Red, 1);
  EXPECT_EQ(M().Dac[9].Green, 2);
  EXPECT_EQ(M().Dac[9].Blue, 3);
  EXPECT_EQ(M().Dac[10].Red, 4);
}

TEST_F(PcServicesTest, DacComponentsKeepTheirLowSixBits) {
  const std::pair<int, int> cases[] = {{0, 0},  {1, 1},    {62, 62},  {63, 63}, {64, 0},
                                       {65, 1}, {127, 63}, {0xC5, 5}, {255, 63}};
  for (const auto &[value, kept] : cases) {
    SetDacWriteIndex(1);
    WriteDacComponent(static_cast<std::uint8_t>(value));
    EXPECT_EQ(M().Dac[1].Red, kept) << value;
  }
}

// The PCG32 state whose next output the generator gives is `old`: seeding runs
// two steps of the generator, which are undone here.
void SetNextGeneratorState(pc::Pcg32 &generator, std::uint64_t old) {
  constexpr std::uint64_t Multiplier = 6364136223846793005ULL;
  std::uint64_t inverse = Multiplier;  // Newton's iteration for the inverse mod 2^64
  for (int i = 0; i < 5; ++i) {
    inverse *= 2 - Multiplier * inverse;
  }
  constexpr std::uint64_t Sequence = 7;
  constexpr std::uint64_t Increment = (Sequence << 1U) | 1U;
  generator.Seed((old - Increment) * inverse - Increment, Sequence);
}

TEST_F(PcServicesTest, RandomUnitGivesExactlyZeroAndOneForTheExtremeOutputs) {
  // A state of 0 gives output 0; one with bits 27..58 of state ^ (state >> 18)
  // all set gives 2^32 - 1.
  constexpr std::uint64_t Mixed = 0x07FFFFFFF8000000ULL;
  const std::uint64_t allOnes = Mixed ^ (Mixed >> 18U) ^ (Mixed >> 36U) ^ (Mixed >> 54U);
  const std::pair<std::uint64_t, ExtendedReal> cases[] = {{0, 0}, {allOnes, 1}};
  for (const auto &[state, unit] : cases) {
    SetNextGeneratorState(M().Random, state);
    pc::Pcg32 copy = M().Random;
    ASSERT_EQ(copy.Next(), unit == 0 ? 0U : 0xFFFFFFFFU);
    EXPECT_EQ(RandomUnit(), unit);
  }
}

TEST_F(PcServicesTest, TheSeedDependsOnEveryPartOfTheReadingDownToTheHundredth) {
  // Readings one hundredth, second, minute or hour apart, and pairs that a
  // reading taken to the tenth, or seconds counted as ten hundredths, would join.
  const ClockReading readings[] = {
      {12, 34, 56, 78}, {12, 34, 56, 79}, {12, 34, 56, 77}, {12, 34, 57, 78}, {12, 35, 56, 78},
      {13, 34, 56, 78}, {0, 0, 0, 0},     {0, 0, 0, 1},     {0, 0, 0, 10},    {0, 0, 1, 0},
      {0, 0, 0, 99},    {23, 59, 59, 99}, {23, 59, 59, 98}, {23, 59, 59, 90}};
  std::set<ExtendedReal> firstDraws;
  for (const ClockReading &reading : readings) {
    screen_.Clock = reading;
    screen_.Start();
    SeedFromClock();
    const ExtendedReal first = RandomUnit();
    SeedFromClock();
    EXPECT_EQ(RandomUnit(), first) << "the same reading seeds the same draws";
    firstDraws.insert(first);
  }
  EXPECT_EQ(firstDraws.size(), std::size(readings));
}

// Hundredths of the day in local time, as the clock gives them.
long HundredthsOfDay(const timespec &now) {
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 100L +
         now.tv_nsec / 10000000L;
}

TEST(TimeOfDay, ReadsTheRealClockToTheHundredth) {
  pc::ScriptedScreen screen;
  pc::Boot(screen);  // a machine whose clock no test has fixed
  for (int attempt = 0; attempt < 3; ++attempt) {
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &before);
    const ClockReading reading = TimeOfDay();
    clock_gettime(CLOCK_REALTIME, &after);
    const long first = HundredthsOfDay(before);
    const long last = HundredthsOfDay(after);
    if (last < first) {
      continue;  // midnight between the readings
    }
    EXPECT_LT(reading.Hours, 24);
    EXPECT_LT(reading.Minutes, 60);
    EXPECT_LT(reading.Seconds, 60);
    EXPECT_LT(reading.Hundredths, 100);
    const long got = ((reading.Hours * 60L + reading.Minutes) * 60L + reading.Seconds) * 100L +
                     reading.Hundredths;
    EXPECT_GE(got, first);
    EXPECT_LE(got, last);
    return;
  }
  FAIL() << "midnight came between every pair of readings";
}

}  // namespace
