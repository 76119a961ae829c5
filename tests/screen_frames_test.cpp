// What the machine hands its screen: one frame at a time with everything that
// changed since the last, at the moments the run needs one or the pace says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc_model.h"
#include "scripted_screen.h"

namespace {

using pc::Area;
using pc::FramePace;

// A frame as it was shown, kept after the machine has moved on.
struct ShownFrame {
  std::uint8_t Mode;
  bool ModeSet;
  bool PaletteChanged;
  Area Changed;
  std::vector<pc::RowSpan> Rows;
  std::vector<pc::ConsoleEvent> Console;

  [[nodiscard]] std::string Text() const {
    std::string text;
    for (const pc::ConsoleEvent &event : Console) {
      text.push_back(event.Character);
    }
    return text;
  }
};

// Keeps every frame and counts the looks at the input; a wait presses a key.
class RecordingScreen : public pc::Screen {
 public:
  explicit RecordingScreen(FramePace pace = {}) : pace_(pace) {}

  [[nodiscard]] FramePace Pace() const override { return pace_; }
  void Present(const pc::Frame &frame) override {
    Log.push_back('F');
    Frames.push_back(ShownFrame{frame.Mode,
                                frame.ModeSet,
                                frame.PaletteChanged,
                                frame.Changed,
                                {frame.Rows.begin(), frame.Rows.end()},
                                {frame.Console.begin(), frame.Console.end()}});
  }
  void TakeInput() override {
    Log.push_back('I');
    ++Inputs;
  }
  void WaitForInput() override {
    Log.push_back('W');
    pc::PressKey(pc::KeyStroke{'a', 0x1E});
  }
  void WriteStandardOutput(const char * /*text*/, std::size_t /*length*/) override {}
  [[noreturn]] void Exit(int code) override { throw pc::ProgramEnded{code}; }

  std::vector<ShownFrame> Frames;
  std::string Log;  // F frame, I input taken, W wait
  int Inputs = 0;

 private:
  FramePace pace_;
};

void WritePixel(int x, int y, std::uint8_t colour = 7) {
  WriteVideoByte(static_cast<std::uint16_t>(y * pc::VideoWidth + x), colour);
}

class ScreenFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(screen_);
    SetVideoMode(GraphicsMode);
    SetConsoleThroughBios(true);
    SetTextAttribute(15);
    screen_.Frames.clear();
  }
  // A frame of what is pending now: console text shows one at its end.
  const ShownFrame &NextFrame() {
    WriteConsoleText("");
    return screen_.Frames.back();
  }

  RecordingScreen screen_;
};

TEST_F(ScreenFramesTest, ModeSetIsShownAtOnceWithTheWholePicture) {
  SetVideoMode(GraphicsMode);
  ASSERT_EQ(screen_.Frames.size(), 1U);
  const ShownFrame &frame = screen_.Frames[0];
  EXPECT_EQ(frame.Mode, GraphicsMode);
  EXPECT_TRUE(frame.ModeSet);
  EXPECT_EQ(frame.Changed, (Area{0, 0, 320, 200}));
  EXPECT_FALSE(NextFrame().ModeSet);
}

TEST_F(ScreenFramesTest, ChangedPixelsComeOnceWithTheirBoundsAndRows) {
  WritePixel(10, 5);
  WritePixel(200, 7);
  WritePixel(3, 150);
  WritePixel(11, 5);
  WriteVideoByte(64500, 1);  // beyond the picture: nothing to show
  const ShownFrame frame = NextFrame();
  EXPECT_EQ(frame.Changed, (Area{3, 5, 201, 151}));
  ASSERT_EQ(frame.Rows.size(), 200U);
  EXPECT_EQ(frame.Rows[5].Left, 10);
  EXPECT_EQ(frame.Rows[5].Right, 12);
  EXPECT_EQ(frame.Rows[7].Left, 200);
  EXPECT_EQ(frame.Rows[150].Right, 4);
  EXPECT_TRUE(frame.Rows[6].Empty());
  EXPECT_FALSE(frame.PaletteChanged);

  const ShownFrame after = NextFrame();
  EXPECT_TRUE(after.Changed.Empty());
  for (const pc::RowSpan &row : after.Rows) {
    ASSERT_TRUE(row.Empty());
  }
  WriteVideoByte(64500, 2);
  EXPECT_TRUE(NextFrame().Changed.Empty());
  WritePixel(10, 5);  // the colour it has: written all the same
  EXPECT_EQ(NextFrame().Changed, (Area{10, 5, 11, 6}));
}

TEST_F(ScreenFramesTest, PaletteChangeReachesTheNextFrameOnly) {
  SetDacWriteIndex(4);
  WriteDacComponent(63);
  EXPECT_TRUE(NextFrame().PaletteChanged);
  EXPECT_FALSE(NextFrame().PaletteChanged);
}

// Console cells of mode 13h are addressed linearly: the 80th column of a row
// lies on the pixel rows of the next one.
TEST_F(ScreenFramesTest, ConsoleEventsSayWhichCellWasDrawnAndItsPixelsChange) {
  SetTextCursor(80, 2);
  WriteConsoleText("ab");
  const ShownFrame &frame = screen_.Frames.back();
  ASSERT_EQ(frame.Console.size(), 2U);
  const pc::ConsoleEvent &a = frame.Console[0];
  EXPECT_TRUE(a.Drawn);
  EXPECT_EQ(a.Column, 79);
  EXPECT_EQ(a.Row, 1);
  EXPECT_EQ(a.CursorColumn, 0);
  EXPECT_EQ(a.CursorRow, 2);
  EXPECT_FALSE(a.BreakMark);
  EXPECT_EQ(frame.Console[1].Column, 0);
  EXPECT_EQ(frame.Console[1].Row, 2);
  // 'a': row 1 x 2560 + column 79 x 8 is pixel (312, 9); 'b' is at (0, 16).
  EXPECT_EQ(frame.Changed, (Area{0, 9, 320, 24}));
  EXPECT_EQ(frame.Rows[9].Left, 312);
  EXPECT_EQ(frame.Rows[9].Right, 320);
  EXPECT_EQ(frame.Rows[20].Left, 0);
  EXPECT_EQ(frame.Rows[20].Right, 8);
}

TEST_F(ScreenFramesTest, ScrollingTheTextWindowChangesTheWholePicture) {
  SetTextCursor(1, 25);
  WriteConsoleLine("x");
  const ShownFrame &frame = screen_.Frames.back();
  EXPECT_EQ(frame.Text(), "x\r\n");
  EXPECT_FALSE(frame.Console[1].Drawn);
  EXPECT_EQ(frame.Changed, (Area{0, 0, 320, 200}));
}

TEST_F(ScreenFramesTest, CtrlBreakMarkIsShownBeforeTheRunEnds) {
  SetVideoMode(TextMode);
  pc::PressCtrlBreak();
  screen_.Frames.clear();
  EXPECT_THROW(WriteConsoleText("ok"), pc::ProgramEnded);
  // The text first, whole, then the mark that the check writes.
  ASSERT_EQ(screen_.Frames.size(), 2U);
  EXPECT_EQ(screen_.Frames[0].Text(), "ok");
  const ShownFrame &last = screen_.Frames[1];
  EXPECT_EQ(last.Mode, TextMode);
  ASSERT_EQ(last.Text(), "^C\r\n");
  for (const pc::ConsoleEvent &event : last.Console) {
    EXPECT_TRUE(event.BreakMark);
  }
  EXPECT_EQ(last.Console[0].Column, 2);
  EXPECT_TRUE(last.Console[1].Drawn);
  EXPECT_FALSE(last.Console[2].Drawn);
}

TEST_F(ScreenFramesTest, ModeSetShowsWhatTheOldModeOwedFirst) {
  WritePixel(1, 1);
  SetVideoMode(TextMode);
  ASSERT_EQ(screen_.Frames.size(), 2U);
  EXPECT_EQ(screen_.Frames[0].Mode, GraphicsMode);
  EXPECT_FALSE(screen_.Frames[0].ModeSet);
  EXPECT_EQ(screen_.Frames[0].Changed, (Area{1, 1, 2, 2}));
  EXPECT_EQ(screen_.Frames[1].Mode, TextMode);
  EXPECT_TRUE(screen_.Frames[1].ModeSet);
}

TEST_F(ScreenFramesTest, WaitForAKeyComesAfterAFrameOfAllThatIsDrawn) {
  WritePixel(5, 5);
  screen_.Log.clear();
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(screen_.Log, "FW");
  EXPECT_EQ(screen_.Frames.back().Changed, (Area{5, 5, 6, 6}));
}

// Scripted runs and the engine's benchmark want no frames they did not ask
// for, and no clock.
TEST(ScreenPace, OnDemandNeitherLooksAtTheClockNorTakesInput) {
  RecordingScreen screen;
  pc::Boot(screen);
  SetVideoMode(GraphicsMode);
  for (int i = 0; i < 64000; ++i) {
    WriteVideoByte(static_cast<std::uint16_t>(i), 1);
    if (i % 4 == 0) {
      KeyWaiting();
    }
  }
  EXPECT_EQ(screen.Frames.size(), 1U);  // the mode set's
  EXPECT_EQ(screen.Inputs, 0);
  EXPECT_EQ(pc::TheMachine().Pace.ClockReads(), 0U);
}

TEST(ScreenPace, PacedFramesComeEveryFrameOfPixels) {
  // 24,000 pixels a second at 60 frames: 400 pixels a frame.
  RecordingScreen screen(FramePace{FramePace::Kind::Paced, 60.0, 24000.0});
  pc::Boot(screen);
  SetVideoMode(GraphicsMode);
  screen.Frames.clear();
  for (int i = 0; i < 1200; ++i) {
    WriteVideoByte(static_cast<std::uint16_t>(i), 1);
  }
  ASSERT_EQ(screen.Frames.size(), 3U);
  // The first 400 pixels: row 0 and 80 of row 1.
  EXPECT_EQ(screen.Frames[0].Changed, (Area{0, 0, 320, 2}));
  EXPECT_EQ(screen.Frames[0].Rows[1].Right, 80);
  EXPECT_EQ(screen.Frames[1].Changed, (Area{0, 1, 320, 3}));
  EXPECT_EQ(screen.Frames[1].Rows[1].Left, 80);

  // The key check after a frame takes in the input without the clock.
  const std::uint64_t reads = pc::TheMachine().Pace.ClockReads();
  screen.Log.clear();
  KeyWaiting();
  EXPECT_EQ(screen.Log, "I");
  EXPECT_EQ(pc::TheMachine().Pace.ClockReads(), reads);
}

// Columns of writes at once are the same as their writes one by one: the
// same picture, the same count and the same frames, one of them due at the
// last write of a column (396 pixels a frame).
TEST(ScreenPace, ManyWritesAtOnceGiveThePictureAndFramesOfOneAtATime) {
  struct Shown {
    std::vector<ShownFrame> Frames;
    std::vector<std::uint8_t> Video;
    std::uint64_t Writes;
  };
  const auto run = [](bool atOnce) {
    RecordingScreen screen(FramePace{FramePace::Kind::Paced, 1000.0, 396000.0});
    pc::Boot(screen);
    SetVideoMode(GraphicsMode);
    screen.Frames.clear();
    std::uint8_t colours[198];
    for (int x = 0; x < 3; ++x) {
      for (int i = 0; i < 198; ++i) {
        colours[i] = static_cast<std::uint8_t>(x * 7 + i);
      }
      const auto top = static_cast<std::uint16_t>(pc::VideoWidth + 5 + x);
      if (atOnce) {
        WriteVideoBytes(top, pc::VideoWidth, colours, 198);
      } else {
        for (int i = 0; i < 198; ++i) {
          WriteVideoByte(static_cast<std::uint16_t>(top + i * pc::VideoWidth), colours[i]);
        }
      }
    }
    WriteConsoleText("");  // what is left
    const pc::Machine &m = pc::TheMachine();
    return Shown{screen.Frames, {m.Video.begin(), m.Video.end()}, m.VideoWrites.Total()};
  };
  const Shown once = run(false);
  const Shown atOnce = run(true);
  EXPECT_EQ(atOnce.Writes, 3U * 198U);
  EXPECT_EQ(atOnce.Writes, once.Writes);
  EXPECT_TRUE(atOnce.Video == once.Video);
  ASSERT_EQ(once.Frames.size(), 2U);
  ASSERT_EQ(atOnce.Frames.size(), 2U);
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(atOnce.Frames[f].Changed, once.Frames[f].Changed);
    for (std::size_t y = 0; y < once.Frames[f].Rows.size(); ++y) {
      ASSERT_EQ(atOnce.Frames[f].Rows[y].Left, once.Frames[f].Rows[y].Left) << f << " " << y;
      ASSERT_EQ(atOnce.Frames[f].Rows[y].Right, once.Frames[f].Rows[y].Right) << f << " " << y;
    }
  }
  EXPECT_EQ(once.Frames[0].Changed, (Area{5, 1, 7, 199}));  // the first two columns
}

TEST(ScreenPace, KeyChecksLookAtTheClockOnlyNowAndThen) {
  RecordingScreen screen(FramePace{FramePace::Kind::Fast, 60.0, 24000.0});
  pc::Boot(screen);
  constexpr int Checks = 10000;
  for (int i = 0; i < Checks; ++i) {
    KeyWaiting();
  }
  const std::uint64_t reads = pc::TheMachine().Pace.ClockReads();
  EXPECT_GT(reads, 0U);
  EXPECT_LE(reads * 8, static_cast<std::uint64_t>(Checks));
  EXPECT_GE(screen.Inputs, 1);  // the first look
}

}  // namespace
