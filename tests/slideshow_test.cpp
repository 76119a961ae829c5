// The slideshow's repeat on a screen of the test's own, whose pauses pass at
// once: each landscape a whole run on a machine booted afresh in the same
// place, the next name after the last, each picture the one a run of its
// name alone leaves; a key or Ctrl-Break ends it as a run ends. And the
// pause's text and the next name, by table.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/pc_model.h"
#include "machine/slideshow.h"
#include "main_sequence.h"
#include "picture/landscape_name.h"
#include "scripted_screen.h"

namespace {

using namespace std::chrono_literals;

struct Ended {
  int Code;
};

// Frames only when the run needs one; each pause passes at once, and after
// the pauses it was given the wait ends by a key (or by Ctrl-Break).
class PausingScreen final : public pc::Screen {
 public:
  int Pauses = 3;
  bool CtrlBreakAtTheEnd = false;
  bool KeyAsThePauseEnds = false;
  std::vector<std::string> Named;                // each landscape as frames name it
  std::vector<std::vector<std::uint8_t>> Shown;  // the picture at each wait
  std::vector<const std::uint8_t *> VideoAt;     // where the frames' video lies
  std::string Text;                              // the text mode's console

  void Present(const pc::Frame &frame) override {
    if (frame.Landscape && (Named.empty() || Named.back() != pc::LandscapeName(*frame.Landscape))) {
      Named.push_back(pc::LandscapeName(*frame.Landscape));
    }
    if (frame.Mode == TextMode) {
      for (const pc::ConsoleEvent &event : frame.Console) {
        Text += event.Character;
      }
    }
    VideoAt.push_back(frame.Video.data());
    video_ = frame.Video;
  }
  void WaitForInput() override { End(); }
  bool WaitForInputUntil(std::chrono::steady_clock::time_point /*deadline*/) override {
    Shown.emplace_back(video_.begin(), video_.end());
    if (static_cast<int>(Shown.size()) > Pauses) {
      End();
      return false;
    }
    if (KeyAsThePauseEnds && static_cast<int>(Shown.size()) == Pauses) {
      pc::PressKey(pc::KeyStroke{'k', 0x25});
    }
    return true;
  }
  void WriteStandardOutput(const char * /*text*/, std::size_t /*length*/) override {}
  [[noreturn]] void Exit(int code) override { throw Ended{code}; }

 private:
  void End() {
    if (CtrlBreakAtTheEnd) {
      pc::PressCtrlBreak();
    } else {
      pc::PressKey(pc::KeyStroke{'q', 0x10});
    }
  }
  std::span<const std::uint8_t> video_;
};

// What a run of this landscape alone leaves in video memory (text mode
// clears none of it).
std::vector<std::uint8_t> PictureOf(ClockReading name) {
  pc::ScriptedScreen screen;
  screen.Clock = name;
  screen.KeyAt(pc::Moment::Wait, 0, pc::KeyStroke{'q', 0x10});
  EXPECT_EQ(screen.Run(), 0);
  const auto &video = pc::TheMachine().Video;
  return {video.begin(), video.begin() + pc::VideoBytes};
}

int RunSlideshow(PausingScreen &screen, std::optional<ClockReading> first) {
  pc::Slideshow slideshow(1s);
  pc::SetFinalWait(&slideshow);
  pc::Boot(screen, first);
  int code = -1;
  try {
    pc::RunLandscapes(MainSequence);
  } catch (const Ended &ended) {
    code = ended.Code;
  }
  pc::SetFinalWait(nullptr);
  return code;
}

TEST(Slideshow, GrowsTheNextNamesInTurnEachAsItsRunAloneThenEndsByAKey) {
  PausingScreen screen;
  ASSERT_EQ(RunSlideshow(screen, ClockReading{23, 59, 59, 98}), 0);
  EXPECT_EQ(screen.Named,
            (std::vector<std::string>{"23:59:59.98", "23:59:59.99", "00:00:00.00", "00:00:00.01"}));
  ASSERT_EQ(screen.Shown.size(), 4U);
  const std::array<ClockReading, 4> names{ClockReading{23, 59, 59, 98},
                                          ClockReading{23, 59, 59, 99}, ClockReading{0, 0, 0, 0},
                                          ClockReading{0, 0, 0, 1}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(screen.Shown[i], PictureOf(names[i])) << pc::LandscapeName(names[i]);
  }
  // One machine, in one place, for the views a screen keeps.
  for (const std::uint8_t *at : screen.VideoAt) {
    EXPECT_EQ(at, screen.VideoAt.front());
  }
  EXPECT_NE(screen.Text.find("Landform: a fractal landscape"), std::string::npos);
}

TEST(Slideshow, EndsAtCtrlBreakInAPauseWithNoNotice) {
  PausingScreen screen;
  screen.Pauses = 1;
  screen.CtrlBreakAtTheEnd = true;
  EXPECT_EQ(RunSlideshow(screen, ClockReading{12, 34, 56, 78}), 255);
  EXPECT_EQ(screen.Named, (std::vector<std::string>{"12:34:56.78", "12:34:56.79"}));
  EXPECT_EQ(screen.Text, "");
}

TEST(Slideshow, AKeyThatCameAsThePauseEndedIsTaken) {
  PausingScreen screen;
  screen.Pauses = 2;
  screen.KeyAsThePauseEnds = true;
  EXPECT_EQ(RunSlideshow(screen, ClockReading{12, 34, 56, 78}), 0);
  EXPECT_EQ(screen.Named, (std::vector<std::string>{"12:34:56.78", "12:34:56.79"}));
}

TEST(Slideshow, NextNames) {
  struct Case {
    ClockReading Name;
    const char *Next;
  };
  for (const Case &c :
       {Case{{12, 34, 56, 78}, "12:34:56.79"}, Case{{12, 34, 56, 99}, "12:34:57.00"},
        Case{{12, 34, 59, 99}, "12:35:00.00"}, Case{{12, 59, 59, 99}, "13:00:00.00"},
        Case{{23, 59, 59, 99}, "00:00:00.00"}, Case{{0, 0, 0, 0}, "00:00:00.01"}}) {
    EXPECT_EQ(pc::LandscapeName(pc::NextLandscapeName(c.Name)), c.Next)
        << pc::LandscapeName(c.Name);
  }
}

TEST(Slideshow, PausesTakenAndRefused) {
  EXPECT_EQ(pc::ParsePause("0"), std::chrono::nanoseconds(0));
  EXPECT_EQ(pc::ParsePause("2.5"), std::chrono::nanoseconds(2500000000));
  EXPECT_EQ(pc::ParsePause("86400"), std::chrono::nanoseconds(86400000000000));
  for (const char *refused :
       {"", ".", "-1", "+1", "1e3", "86400.5", "nan", "inf", "0x10", " 1", "1 ", "1..2"}) {
    EXPECT_FALSE(pc::ParsePause(refused)) << "'" << refused << "'";
  }
}

}  // namespace
