// The terminal screen driven by hand-made frames over a pty pair: what it
// sends for them, and when. The screen's side of the pty is the terminal;
// the test reads what reached it from the other side and answers for it.
#include "terminal_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fake_link_clock.h"
#include "hand_made_picture.h"
#include "image_replay.h"
#include "picture/landscape_name.h"
#include "recorded_keys.h"
#include "terminal_session.h"

namespace {

constexpr int Columns = 160;
constexpr int Rows = 50;
// The text area in pixels, as the pty reports it: cells of 8 x 16.
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

class TerminalScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    fakeNow = Clock::time_point{} + std::chrono::hours(1);
    ASSERT_EQ(openpty(&terminal_, &screenSide_, nullptr, nullptr, nullptr), 0);
    const winsize size{Rows, Columns, Columns * CellWidth, Rows * CellHeight};
    ASSERT_EQ(ioctl(screenSide_, TIOCSWINSZ, &size), 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(screenSide_, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(screenSide_, TCSANOW, &raw), 0);
    fcntl(terminal_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    screen_.reset();  // closes its output
    close(screenSide_);
    close(terminal_);
  }

  // A screen on the pty in 24-bit colour (or a pixel protocol), its frames
  // written through a non-blocking file of its own.
  pc::TerminalScreen &Open(bool fast, pc::ColourDepth depth = pc::ColourDepth::Direct,
                           pc::PictureKind kind = pc::PictureKind::Cells,
                           bool erasesInColour = true) {
    pc::TerminalChoice choice;
    choice.Depth = depth;
    choice.Kind = kind;
    pc::TerminfoEntry terminfo;
    terminfo.Facts.ErasesInColour = erasesInColour;
    const int output = open(ptsname(terminal_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(output, 0);
    screen_ = std::make_unique<pc::TerminalScreen>(pc::ScreenOptions{fast}, keys_, screenSide_,
                                                   output, choice, terminfo, nullptr, &FakeNow);
    return *screen_;
  }

  // All that reached the terminal since the last call.
  std::string Received() {
    std::string received;
    char buffer[65536];
    for (;;) {
      const ssize_t count = read(terminal_, buffer, sizeof buffer);
      if (count <= 0) {
        return received;
      }
      received.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // The terminal answers every status request it received; the screen's
  // side then has them to read.
  void Answer(const std::string &received) {
    int answers = 0;
    for (std::size_t at = received.find(StatusRequest); at != std::string::npos;
         at = received.find(StatusRequest, at + 1)) {
      ASSERT_EQ(write(terminal_, StatusAnswer.data(), StatusAnswer.size()),
                static_cast<ssize_t>(StatusAnswer.size()));
      ++answers;
    }
    if (answers > 0) {
      pollfd input{screenSide_, POLLIN, 0};
      ASSERT_EQ(poll(&input, 1, 5000), 1);
    }
  }

  HandMadePicture picture_;
  RecordedKeys keys_;
  int terminal_ = -1;
  int screenSide_ = -1;
  std::unique_ptr<pc::TerminalScreen> screen_;
};

bool HasColour(const std::string &text, std::string_view rgb) {
  return text.find(rgb) != std::string::npos;
}

constexpr std::string_view Red = "255;0;0";
constexpr std::string_view Green = "0;255;0";
constexpr std::string_view Blue = "0;0;255";

// While the link still carries a frame, what changes waits: the changes of
// every frame meanwhile are merged into the one sent once the terminal has
// answered for the last, and nothing is lost.
TEST_F(TerminalScreenTest, HoldsFramesWhileTheLinkCarriesTheLastThenSendsTheMerge) {
  pc::TerminalScreen &screen = Open(true);
  screen.Present(picture_.TakeModeSet());
  picture_.Fill(0, 0, 40, 40, 1);
  screen.Present(picture_.Take());
  const std::string first = Received();
  ASSERT_NE(first.find(StatusRequest), std::string::npos);
  ASSERT_TRUE(HasColour(first, Red));

  picture_.Fill(100, 100, 40, 40, 2);
  screen.Present(picture_.Take());
  picture_.Fill(200, 40, 40, 40, 3);
  screen.Present(picture_.Take());
  screen.TakeInput();
  EXPECT_EQ(Received(), "") << "a frame went out while the last was unanswered";

  Answer(first);
  screen.TakeInput();
  const std::string merged = Received();
  EXPECT_TRUE(HasColour(merged, Green));
  EXPECT_TRUE(HasColour(merged, Blue));
  EXPECT_FALSE(HasColour(merged, Red)) << "unchanged cells sent again";
}

// The first frame shows every cell of the picture black, whatever the
// terminal's own background: erased in black where the terminal erases in a
// colour, else written as black blanks; and no cell is sent again for it.
TEST_F(TerminalScreenTest, TheFirstFramePaintsEveryCellOfThePictureBlack) {
  const pc::PictureLayout layout = pc::FitPicture(pc::MakeTerminalSize(Columns, Rows, 0, 0), true);
  for (const bool erases : {true, false}) {
    SCOPED_TRACE(erases ? "erases in colour" : "erases to its own background");
    picture_ = HandMadePicture();
    pc::TerminalScreen &screen =
        Open(false, pc::ColourDepth::Direct, pc::PictureKind::Cells, erases);
    screen.Present(picture_.TakeModeSet());
    screen.Present(picture_.Take());
    const std::string sent = Received();
    const std::size_t black = sent.find("48;2;0;0;0m");
    ASSERT_NE(black, std::string::npos);
    const std::string cells = erases ? "\x1b[" + std::to_string(layout.Width) + "X"
                                     : std::string(static_cast<std::size_t>(layout.Width), ' ');
    for (int row = 0; row < layout.Height; ++row) {
      const std::string move = "\x1b[" + std::to_string(layout.Top + row + 1) + ";" +
                               std::to_string(layout.Left + 1) + "H" + cells;
      EXPECT_NE(sent.find(move, black), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(sent.find("\u2584"), std::string::npos) << "cells sent over the black";
  }
}

// Paced, a cell partly drawn over black waits for the next frame, as it is
// most likely still being drawn; the frame before the wait for a key shows
// it all the same. As fast as the machine goes, nothing waits.
TEST_F(TerminalScreenTest, CellsStillBeingDrawnSettleUnlessTheRunWaitsOrIsFast) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "paced");
    picture_ = HandMadePicture();
    pc::TerminalScreen &screen = Open(fast);
    screen.Present(picture_.TakeModeSet());
    picture_.Fill(0, 0, 8, 8, 2);
    screen.Present(picture_.Take());
    Answer(Received());
    screen.TakeInput();
    static_cast<void>(Received());

    picture_.Fill(161, 101, 1, 1, 1);  // one pixel of a cell otherwise black
    screen.Present(picture_.Take());
    // The cell, dark red on black, is all that changed.
    EXPECT_EQ(HasColour(Received(), "51;0;0"), fast);
    if (!fast) {
      screen.WaitForInput();
      EXPECT_TRUE(HasColour(Received(), "51;0;0")) << "the wait for a key shows all that is drawn";
    }
  }
}

// 24-bit colour goes on only while the link carries it: frames that fill
// their budget for a second, on a link whose answers show less than 24-bit
// colour needs, bring 256 colours, the picture and its status line drawn
// afresh. The same frames on a fast link keep 24-bit colour.
TEST_F(TerminalScreenTest, FallsBackTo256ColoursOnASlowLinkOnly) {
  struct Case {
    const char *Name;
    std::chrono::milliseconds PerFrame;  // how long the terminal takes for each
    bool FallsBack;
  };
  for (const Case &c : {Case{"slow", std::chrono::milliseconds(400), true},
                        Case{"fast", std::chrono::milliseconds(1), false}}) {
    SCOPED_TRACE(c.Name);
    picture_ = HandMadePicture();
    pc::TerminalScreen &screen = Open(true);
    screen.Present(picture_.TakeModeSet());
    picture_.Write(8, 23, "Hi");
    bool fellBack = false;
    bool statusAfterwards = false;
    bool direct = true;
    for (int step = 0; step < 12; ++step) {
      // Stripes that move each frame: every cell changes.
      for (int x = 0; x < pc::VideoWidth; x += 4) {
        picture_.Fill(x, 0, 4, 180, static_cast<std::uint8_t>(1 + (x / 4 + step) % 3));
      }
      screen.Present(picture_.Take());
      const std::string sent = Received();
      if (sent.find("8;5;") != std::string::npos) {
        fellBack = true;
        statusAfterwards = statusAfterwards || sent.find("Hi") != std::string::npos;
      }
      direct = direct && (fellBack || sent.find("8;5;") == std::string::npos);
      fakeNow += c.PerFrame;
      Answer(sent);
      screen.TakeInput();
    }
    EXPECT_EQ(fellBack, c.FallsBack);
    EXPECT_EQ(statusAfterwards, c.FallsBack) << "the status line after the picture is redrawn";
  }
}

// An image fills the picture's cells and no more: the last row, where it
// would make the terminal scroll, is left to the status line, which shows
// the console's text and, at the wait for a key, the landscape's name.
TEST_F(TerminalScreenTest, ImagesLeaveTheStatusLineUnderThePicture) {
  for (const pc::PictureKind kind :
       {pc::PictureKind::Sixels, pc::PictureKind::Kitty, pc::PictureKind::Iterm2}) {
    SCOPED_TRACE(static_cast<int>(kind));
    picture_ = HandMadePicture();
    pc::TerminalScreen &screen = Open(true, pc::ColourDepth::Direct, kind);
    screen.Present(picture_.TakeModeSet());
    picture_.Fill(0, 0, pc::VideoWidth, pc::VideoHeight, 3);
    picture_.Write(8, 23, "Hi");
    pc::Frame frame = picture_.Take();
    const ClockReading clock{12, 34, 56, 78};
    frame.Landscape = clock;
    screen.Present(frame);
    // Band after band, as the link lets them through.
    std::string sent;
    for (int wait = 0, empty = 0; wait < 500 && empty < 5; ++wait) {
      screen.WaitForInput();
      const std::string more = Received();
      empty = more.empty() ? empty + 1 : 0;
      Answer(more);
      sent += more;
    }
    ImageReplay replay(Columns, Rows, CellWidth, CellHeight);
    replay.Play(sent);
    const pc::PictureLayout layout = pc::FitPicture(
        pc::MakeTerminalSize(Columns, Rows, Columns * CellWidth, Rows * CellHeight), true);
    ASSERT_GE(layout.StatusRow, 0);
    ASSERT_LT(layout.StatusRow, Rows);
    const int bottom = (layout.Top + layout.Height) * CellHeight;
    for (int y = 0; y < replay.Height(); ++y) {
      const int x = (layout.Left + layout.Width / 2) * CellWidth;
      const bool painted = replay.At(x, y) != ImageReplay::Unpainted;
      ASSERT_EQ(painted, y >= layout.Top * CellHeight && y < bottom) << "pixel row " << y;
    }
    const std::string status = "\x1b[" + std::to_string(layout.StatusRow + 1) + ";";
    EXPECT_NE(sent.find(status), std::string::npos) << "nothing on the status line";
    EXPECT_NE(sent.find("Hi"), std::string::npos);
    EXPECT_NE(sent.find("Landscape " + pc::LandscapeName(clock)), std::string::npos);
  }
}

// Images go on only while the link carries them: frames that fill their
// budget for a second, on a link whose answers show less than the images
// need, bring the picture in cells, drawn afresh with its status line.
// The same frames on a fast link keep the images.
TEST_F(TerminalScreenTest, FallsBackFromImagesToCellsOnASlowLinkOnly) {
  struct Case {
    const char *Name;
    std::chrono::milliseconds PerFrame;
    bool FallsBack;
  };
  for (const Case &c : {Case{"slow", std::chrono::milliseconds(900), true},
                        Case{"fast", std::chrono::milliseconds(1), false}}) {
    SCOPED_TRACE(c.Name);
    picture_ = HandMadePicture();
    pc::TerminalScreen &screen = Open(true, pc::ColourDepth::Direct, pc::PictureKind::Kitty);
    screen.Present(picture_.TakeModeSet());
    picture_.Write(8, 23, "Hi");
    bool fellBack = false;
    bool statusAfterwards = false;
    bool imagesAfterwards = false;
    for (int step = 0; step < 12; ++step) {
      for (int x = 0; x < pc::VideoWidth; x += 4) {
        picture_.Fill(x, 0, 4, 180, static_cast<std::uint8_t>(1 + (x / 4 + step) % 3));
      }
      screen.Present(picture_.Take());
      const std::string sent = Received();
      const bool cells = sent.find("8;2;") != std::string::npos;
      imagesAfterwards =
          imagesAfterwards || (fellBack && sent.find("\x1b_Ga=T") != std::string::npos);
      if (cells && !fellBack) {
        fellBack = true;
        statusAfterwards = sent.find("Hi") != std::string::npos;
      }
      fakeNow += c.PerFrame;
      Answer(sent);
      screen.TakeInput();
    }
    EXPECT_EQ(fellBack, c.FallsBack);
    EXPECT_EQ(statusAfterwards, c.FallsBack) << "the status line after the picture is redrawn";
    EXPECT_FALSE(imagesAfterwards) << "images after the cells";
  }
}

// Over a slow link the finished picture's cells go before the landscape's
// name on the status line: the name comes in the first frame that has room
// for all the cells still to send, and no cell after it.
TEST_F(TerminalScreenTest, OverASlowLinkTheCellsGoBeforeTheName) {
  pc::TerminalScreen &screen = Open(true, pc::ColourDepth::Indexed256);
  screen.Present(picture_.TakeModeSet());
  pc::Frame named = picture_.Take();
  named.Landscape = ClockReading{12, 34, 56, 78};
  screen.Present(named);
  std::string all;
  // The terminal answers each frame 400 ms after it came: about 1 KB/s.
  const auto answerSlowly = [&] {
    const std::string sent = Received();
    all += sent;
    fakeNow += std::chrono::milliseconds(400);
    Answer(sent);
    return !sent.empty();
  };
  answerSlowly();
  screen.TakeInput();
  // Stripes along the top: more cells than a few frames of the link carry.
  for (int x = 0; x < pc::VideoWidth; x += 4) {
    picture_.Fill(x, 0, 4, 16, static_cast<std::uint8_t>(1 + x / 4 % 3));
  }
  screen.Present(picture_.Take());
  // The picture is finished: the run waits for its key until all is out.
  int empty = 0;  // waits in a row that sent nothing
  for (int wait = 0; wait < 500 && empty < 3; ++wait) {
    screen.WaitForInput();
    empty = answerSlowly() ? 0 : empty + 1;
  }
  const std::size_t name = all.find("Landscape 12:34:56.78");
  ASSERT_NE(name, std::string::npos) << "the name never came";
  EXPECT_EQ(all.find("48;5;", name), std::string::npos) << "cells sent after the name";
  EXPECT_GT(std::count(all.begin(), all.end(), '\x1b'), 200) << "too few cells to need frames";
}

// The end takes in the answers still owed, so that none reaches the shell as
// typed text, and the keys typed meanwhile are put back into the terminal's
// input for the shell. In a child whose controlling terminal is the pty, as
// a shell gives it, with the terminal taken as the run takes it.
TEST_F(TerminalScreenTest, CloseTakesTheAnswersOwedAndGivesTheKeysTypedMeanwhileBack) {
  const pid_t child = fork();
  if (child == 0) {
    std::string reason;
    if (setsid() < 0 || ioctl(screenSide_, TIOCSCTTY, 0) != 0) {
      _exit(2);
    }
    pc::TerminalScreen &screen = Open(true);
    if (!pc::TakeTerminal(screenSide_, screenSide_, false, reason)) {
      _exit(3);
    }
    screen.Present(picture_.TakeModeSet());
    picture_.Fill(0, 0, 40, 40, 1);
    screen.Present(picture_.Take());
    const std::string sent = Received();
    if (sent.find(StatusRequest) == std::string::npos || write(terminal_, "x", 1) != 1) {
      _exit(4);
    }
    Answer(sent);
    screen.Close(0);
    fcntl(screenSide_, F_SETFL, O_NONBLOCK);
    std::array<char, 16> left{};
    const ssize_t count = read(screenSide_, left.data(), left.size());
    _exit(count == 1 && left[0] == 'x' ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "5: not the key alone left for the shell";
}

}  // namespace
