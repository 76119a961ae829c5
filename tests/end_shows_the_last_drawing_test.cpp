// Every end shows what was drawn last before the screen is given back and
// before the runtime's report: the heap running out (203) and EndProgram,
// with pixels and text drawn since the last frame; and a whole run short of
// memory shows the first message before its report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_services.h"
#include "machine/pc_model.h"
#include "plotting.h"
#include "scripted_fixture.h"

namespace {

// A scripted screen that keeps what it was shown, and in which order the
// frames, the end and the report came.
class RecordingScreen final : public pc::ScriptedScreen {
 public:
  void Present(const pc::Frame &frame) override {
    Order.emplace_back("frame");
    Shown.assign(frame.Video.begin(), frame.Video.end());
    for (const pc::ConsoleEvent &event : frame.Console) {
      ShownText.push_back(event.Character);
    }
  }
  void Close(int code) override {
    Order.emplace_back("close");
    ScriptedScreen::Close(code);
  }
  void WriteStandardOutput(const char *text, std::size_t length) override {
    Order.emplace_back("report");
    ScriptedScreen::WriteStandardOutput(text, length);
  }

  std::vector<std::string> Order;
  std::vector<std::uint8_t> Shown;
  std::string ShownText;
};

// What the machine holds, at the end, is what the screen was shown.
void ExpectShownAsHeld(const RecordingScreen &screen) {
  const pc::Machine &m = pc::TheMachine();
  ASSERT_EQ(screen.Shown.size(), static_cast<std::size_t>(pc::VideoBytes));
  for (int offset = 0; offset < pc::VideoBytes; ++offset) {
    ASSERT_EQ(screen.Shown[static_cast<std::size_t>(offset)],
              m.Video[static_cast<std::size_t>(offset)])
        << "pixel " << offset % pc::VideoWidth << "," << offset / pc::VideoWidth << " not shown";
  }
}

TEST(EndShowsTheLastDrawing, WhenTheHeapRunsOut) {
  RecordingScreen screen;
  screen.Memory = 100;
  screen.Start();
  SetVideoMode(GraphicsMode);
  WriteVideoByte(321, 7);  // drawn, no frame since
  WriteVideoByte(640, 9);
  screen.Order.clear();
  EXPECT_THROW(AllocateBlock(64000), pc::ProgramEnded);
  EXPECT_EQ(screen.Order, (std::vector<std::string>{"frame", "close", "report"}));
  ExpectShownAsHeld(screen);
  EXPECT_EQ(screen.StandardOutput(), "Runtime error 203 at 0000:0001.\r\n");
}

TEST(EndShowsTheLastDrawing, WhenTheProgramEnds) {
  for (const std::uint8_t code : {0, 255}) {
    SCOPED_TRACE(code);
    RecordingScreen screen;
    screen.Start();
    SetVideoMode(GraphicsMode);
    WriteVideoByte(12345, 200);
    screen.Order.clear();
    EXPECT_THROW(EndProgram(code), pc::ProgramEnded);
    EXPECT_EQ(screen.Order, (std::vector<std::string>{"frame", "close"}));
    ExpectShownAsHeld(screen);
  }
}

// A whole run whose shade block does not fit: the first message, all of it,
// reaches the screen before the end and the report.
TEST(EndShowsTheLastDrawing, ARunShortOfMemoryShowsItsFirstMessage) {
  RecordingScreen screen;
  screen.Memory = 63999;
  EXPECT_EQ(screen.Run(), 203);
  EXPECT_EQ(screen.ShownText, testing_support::FirstMessage);
  ASSERT_GE(screen.Order.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(screen.Order.end() - 2, screen.Order.end()),
            (std::vector<std::string>{"close", "report"}));
  ExpectShownAsHeld(screen);
  EXPECT_TRUE(testing_support::CellShows(8, 23, 'G', TextColour));
}

}  // namespace
