// Keys, Ctrl-Break and memory shortage at the moments a user meets them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fp_traps.h"
#include "plotting.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

using pc::Moment;
using testing_support::Extended;
using testing_support::Key;
using testing_support::TextRow;

using testing_support::EdgePoints;
using testing_support::KeyChecks;
using testing_support::MessageCharacters;
using testing_support::Subdivisions;
// These are std::string copies because the break table below keeps pointers to them and the tests
// append to them. BothMessages is built from FirstMessage, so it has to be defined after it.
const std::string FirstMessage(testing_support::FirstMessage);
const std::string BothMessages = FirstMessage + std::string(testing_support::SecondMessage);

// The ending shared by the runs that finish normally: exit code 0, text mode, and the notice in
// the first rows of the text buffer. Standard output must stay empty, since the notice goes
// through the console and only the runtime error report is expected there.
void ExpectNoticeEnding(const pc::ScriptedScreen &screen, int exitCode) {
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(pc::TheMachine().Mode, TextMode);
  EXPECT_EQ(TextRow(0).substr(0, 9), "Landform:");
  EXPECT_FALSE(TextRow(2).empty());
  EXPECT_EQ(screen.StandardOutput(), "");
}

// One moment at which a key is pressed, with the video writes expected on each side of the second
// message. The two counts together show which stage was cut short and how far it had got.
struct KeyMoment {
  const char *Name;
  Moment When;
  std::uint64_t N;
  std::uint64_t GenerationWrites;  // video writes before the second message
  std::uint64_t ShadingWrites;     // after it
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const KeyMoment &moment, std::ostream *out) { *out << moment.Name; }

class KeyDuringWorkTest : public ::testing::TestWithParam<KeyMoment> {};

TEST_P(KeyDuringWorkTest, CutsTheWorkShortAndEndsWithoutAnotherKey) {
  const KeyMoment &moment = GetParam();
  const testing_support::InvalidOperationTrap trap;  // no unmade point is read
  pc::ScriptedScreen screen;
  screen.KeyAt(moment.When, moment.N, Key('x', 0x2D));
  const int code = screen.Run();
  ExpectNoticeEnding(screen, code);
  const pc::Machine &m = pc::TheMachine();
  // One read for the one scripted key: the key that cuts the work short also serves as the key
  // awaited at the end.
  EXPECT_EQ(screen.Counts().ReadKeyCalls, 1U);
  EXPECT_TRUE(m.Keys.Empty());
  EXPECT_EQ(screen.ConsoleText().substr(0, MessageCharacters), BothMessages);
  // The list holds the video write count at each console character. Index 23, the length of the
  // first message, is the first character of the second, so the value there is what generation
  // wrote; the rest of the total belongs to shading.
  const std::uint64_t generation = screen.VideoWritesAtConsole()[FirstMessage.size()];
  EXPECT_EQ(generation, moment.GenerationWrites);
  EXPECT_EQ(m.VideoWrites.Total() - generation, moment.ShadingWrites);
}

// EdgePoints is 4 + 636 + 396 = 1036, so a key at the second subdivision leaves 1036 + 198 = 1234
// writes. In the shading case the 320 checks of the sea stage come first, and shading check 51
// stops the work after 50 columns of 198 points, which is 9900 writes.
INSTANTIATE_TEST_SUITE_P(
    Moments, KeyDuringWorkTest,
    ::testing::Values(
        // Before the first subdivision: corners and edges are still made.
        KeyMoment{"DuringFirstMessage", Moment::Console, 1, EdgePoints, 0},
        KeyMoment{"DuringCorners", Moment::VideoWrite, 2, EdgePoints, 0},
        KeyMoment{"DuringEdges", Moment::VideoWrite, 500, EdgePoints, 0},
        KeyMoment{"AtFirstSubdivision", Moment::KeyCheck, 1, EdgePoints, 0},
        // The second subdivision call: the first line (column 161) is laid.
        KeyMoment{"AtSecondSubdivision", Moment::KeyCheck, 2, EdgePoints + 198, 0},
        KeyMoment{"AtLastSubdivision", Moment::KeyCheck, Subdivisions, 64000, 0},
        KeyMoment{"DuringSea", Moment::KeyCheck, Subdivisions + 100, 64000, 0},
        KeyMoment{"DuringShading", Moment::KeyCheck, Subdivisions + 320 + 51, 64000, 50 * 198}),
    [](const ::testing::TestParamInfo<KeyMoment> &info) { return std::string(info.param.Name); });

TEST(KeyDuringSea, LeavesTheColumnsFromTheKeyOnUnflattened) {
  pc::ScriptedScreen screen;
  // The sea stage makes one key check per column before working on it. Check 101 of that stage
  // therefore belongs to column 101, and columns 1 to 100 are already flattened.
  screen.KeyAt(Moment::KeyCheck, Subdivisions + 101, Key('x', 0x2D));
  ASSERT_EQ(screen.Run(), 0);
  bool unflattened = false;
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      const float h = HeightAt(x, y);
      if (x <= 100) {
        ASSERT_TRUE(h == SeaHeight || h >= 0.0F) << x << "," << y;
      } else {
        // One point still below zero and off SeaHeight is proof enough. Points at or above zero
        // look the same whether or not their column was handled, so they can't be held to anything
        // here.
        unflattened = unflattened || (h < 0.0F && h != SeaHeight);
      }
    }
  }
  EXPECT_TRUE(unflattened);
}

TEST(ExtendedKey, BothCodesAreTakenAtTheWaitAndDuringTheWork) {
  for (const Moment when : {Moment::Wait, Moment::KeyCheck}) {
    pc::ScriptedScreen screen;
    screen.KeyAt(when, 10, Extended(0x3B));  // F1
    ExpectNoticeEnding(screen, screen.Run());
    // An extended key yields two codes, a zero and then the scan code, and each takes a read of
    // its own. A second code left unread would show up in SecondCodeOwed.
    EXPECT_EQ(screen.Counts().ReadKeyCalls, 2U);
    EXPECT_FALSE(pc::TheMachine().SecondCodeOwed);
    EXPECT_TRUE(pc::TheMachine().Keys.Empty());
  }
}

TEST(SeveralKeys, OnlyTheFirstIsTakenTheRestStayInTheBuffer) {
  pc::ScriptedScreen screen;
  screen.KeyAt(Moment::KeyCheck, 10, Extended(0x48));  // Up: two codes
  screen.KeyAt(Moment::KeyCheck, 10, Key('b', 0x30));
  screen.KeyAt(Moment::KeyCheck, 20, Key('c', 0x2E));
  ExpectNoticeEnding(screen, screen.Run());
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(screen.Counts().ReadKeyCalls, 2U);
  // 'b' and 'c' remain. 'c' is pressed at check 20, so the count also shows that key checks go on
  // for a while after the key at check 10.
  ASSERT_EQ(m.Keys.Count(), 2);
  EXPECT_EQ(m.Keys.Front().Character, 'b');
}

TEST(Memory, FailingAtAnyOfTheBlocksEndsWithTheRuntimeReport) {
  // Request 1 is the shade block; requests 2..321 the height columns.
  for (unsigned request = 1; request <= 321; ++request) {
    SCOPED_TRACE(request);
    pc::ScriptedScreen screen;
    // Always one byte short of what the request needs. The shade block takes 64000 bytes and each
    // height column 200 floats of 4 bytes, 800 in all: request 2 gets 64799 bytes and request 321
    // gets 319999.
    screen.Memory = request == 1 ? 63999 : 64000 + (request - 2) * 800 + 799;
    EXPECT_EQ(screen.Run(), 203);
    const pc::Machine &m = pc::TheMachine();
    char report[40];
    // The offset in the report is the number of the failing request in four hexadecimal digits, so
    // request 321 is reported as 0000:0141.
    std::snprintf(report, sizeof report, "Runtime error 203 at 0000:%04X.\r\n", request);
    EXPECT_EQ(screen.StandardOutput(), report);
    EXPECT_EQ(screen.ConsoleText(), FirstMessage);
    EXPECT_EQ(m.Mode, GraphicsMode);
    // The failing request is counted too. The zero counts below show that no point was drawn and
    // no random number taken before all the grids were there.
    EXPECT_EQ(m.Allocations, request);
    EXPECT_EQ(m.VideoWrites.Total(), 0U);
    EXPECT_EQ(screen.RandomDraws(), 0U);
    EXPECT_EQ(screen.CloseCalls(), 1);
    // On screen: the first message's cells and nothing else.
    int lit = 0;
    for (int sy = 0; sy < pc::VideoHeight; ++sy) {
      for (int sx = 0; sx < pc::VideoWidth; ++sx) {
        const std::uint8_t pixel = testing_support::Pixel(sx, sy);
        const bool inMessage = sx >= 64 && sx < 64 + static_cast<int>(FirstMessage.size()) * 8 &&
                               sy >= 184 && sy < 192;
        ASSERT_TRUE(pixel == 0 || (inMessage && pixel == TextColour)) << sx << "," << sy;
        lit += pixel == TextColour ? 1 : 0;
      }
    }
    // The loop above would also accept a black screen, so this makes sure that the message really
    // was drawn.
    EXPECT_GT(lit, 100);
  }
}

TEST(Memory, ExactlyEnoughForTheGridsRuns) {
  pc::ScriptedScreen screen;
  // 64000 for the shades plus 320 columns of 800 bytes, one byte more than the last failing case
  // above.
  screen.Memory = 320000;
  screen.KeyAt(Moment::Wait, 0, Key('a'));
  ExpectNoticeEnding(screen, screen.Run());
}

struct BreakMoment {
  const char *Name;
  Moment When;
  std::uint64_t N;
  // Points to one of the strings at the top of the namespace, which live as long as the registered
  // parameters do.
  const std::string *ConsoleBefore;  // what the console has written when "^C" comes
  std::uint64_t ReadKeyCalls;
  std::uint64_t AtMostKeyChecks;  // the work left once the break is noted is skipped
};

void PrintTo(const BreakMoment &moment, std::ostream *out) { *out << moment.Name; }

class CtrlBreakStageTest : public ::testing::TestWithParam<BreakMoment> {};

TEST_P(CtrlBreakStageTest, EndsInGraphicsModeWithCaretAndCDrawnAtTheCursor) {
  const BreakMoment &moment = GetParam();
  pc::ScriptedScreen screen;
  screen.CtrlBreakAt(moment.When, moment.N);
  // Needed by the stages where the break shows only after the key is read. In the earlier ones the
  // run ends before that wait, which the expected count of 0 reads confirms.
  screen.KeyAt(Moment::Wait, 0, Key('a'));
  EXPECT_EQ(screen.Run(), 255);
  const pc::Machine &m = pc::TheMachine();
  EXPECT_EQ(screen.ConsoleText(), *moment.ConsoleBefore + "^C\r\n");
  EXPECT_EQ(m.Mode, GraphicsMode);
  EXPECT_EQ(screen.Counts().ReadKeyCalls, moment.ReadKeyCalls);
  EXPECT_LE(m.KeyChecks.Total(), moment.AtMostKeyChecks);
  EXPECT_EQ(screen.CloseCalls(), 1);
  EXPECT_EQ(screen.StandardOutput(), "");
  EXPECT_TRUE(m.Keys.Empty());
  // Right after the message (both have one length), in text colour; then the line end.
  const int after = StatusColumn - 1 + static_cast<int>(FirstMessage.size());
  EXPECT_TRUE(testing_support::CellShows(after, StatusRow - 1, '^', TextColour));
  EXPECT_TRUE(testing_support::CellShows(after + 1, StatusRow - 1, 'C', TextColour));
  EXPECT_EQ(m.CursorColumn, 0);
  EXPECT_EQ(m.CursorRow, StatusRow);
}

// The limits on key checks show that work was skipped: a break at check 30000 may be followed by
// at most 17 more, far fewer than the 59889 of a full subdivision. Console position 30 lies in the
// second message, as the first has 23 characters and both together 46.
INSTANTIATE_TEST_SUITE_P(
    Stages, CtrlBreakStageTest,
    ::testing::Values(
        // Before the first message ends: "^C" follows it.
        BreakMoment{"Palette", Moment::Palette, 100, &FirstMessage, 0, 0},
        BreakMoment{"FirstMessage", Moment::Console, 5, &FirstMessage, 0, 0},
        // During generation: the rest of it returns at once, "^C" follows the second message.
        BreakMoment{"Corners", Moment::VideoWrite, 2, &BothMessages, 0, 1},
        BreakMoment{"Edges", Moment::VideoWrite, 700, &BothMessages, 0, 1},
        BreakMoment{"Subdivision", Moment::KeyCheck, 30000, &BothMessages, 0, 30000 + 17},
        BreakMoment{"SecondMessage", Moment::Console, 30, &BothMessages, 0, Subdivisions},
        // Later, no text is written before the key is read.
        BreakMoment{"Sea", Moment::KeyCheck, Subdivisions + 10, &BothMessages, 1, KeyChecks},
        BreakMoment{"Shading", Moment::KeyCheck, Subdivisions + 330, &BothMessages, 1, KeyChecks},
        BreakMoment{"FinalWait", Moment::Wait, 0, &BothMessages, 1, KeyChecks}),
    [](const ::testing::TestParamInfo<BreakMoment> &info) { return std::string(info.param.Name); });

// A first run without a break supplies the full text, and the positions of its line ends tell the
// later runs when to press Ctrl-Break. The text is copied out, so it stays the yardstick while new
// machines are started.
TEST(CtrlBreak, InEachNoticeLineEndsAfterThatLine) {
  pc::ScriptedScreen reference;
  reference.KeyAt(Moment::Wait, 0, Key('a'));
  ASSERT_EQ(reference.Run(), 0);
  const std::string full = reference.ConsoleText();
  std::vector<std::size_t> lineEnds;  // just past each notice line's "\r\n"
  for (std::size_t at = full.find("\r\n", MessageCharacters); at != std::string::npos;
       at = full.find("\r\n", at + 2)) {
    lineEnds.push_back(at + 2);
  }
  // Must stop the test on failure, because the loop below indexes three entries.
  ASSERT_EQ(lineEnds.size(), 3U);
  for (std::size_t line = 0; line < 3; ++line) {
    pc::ScriptedScreen screen;
    screen.KeyAt(Moment::Wait, 0, Key('a'));
    // This position comes before the line's own "\r\n", yet the line is expected whole: the break
    // takes effect only after the text being written is complete.
    screen.CtrlBreakAt(Moment::Console, lineEnds[line] - 3);
    EXPECT_EQ(screen.Run(), 255);
    EXPECT_EQ(screen.ConsoleText(), full.substr(0, lineEnds[line]) + "^C\r\n");
    EXPECT_EQ(pc::TheMachine().Mode, TextMode);
    EXPECT_EQ(TextRow(static_cast<int>(line) + 1), "^C");
    EXPECT_TRUE(TextRow(static_cast<int>(line) + 2).empty());
    EXPECT_EQ(pc::TheMachine().Text[(line + 1) * 80].Attribute, TextColour);
  }
}

}  // namespace
