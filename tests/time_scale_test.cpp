#include "machine/time_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/pacer.h"

namespace {

// Every test leaves the program's clock as it found it.
class TimeScale : public testing::Test {
 protected:
  void TearDown() override { pc::SetTimeScale(1.0); }
};

TEST_F(TimeScale, TakesPlainDecimalsInRangeOnly) {
  const struct {
    const char *Text;
    double Scale;  // 0: refused
  } cases[] = {
      {"1", 1.0},     {"0.25", 0.25}, {".5", 0.5},  {"2.", 2.0},  {"0.01", 0.01},
      {"100", 100.0}, {"0", 0},       {"0.009", 0}, {"100.5", 0}, {"-1", 0},
      {"+1", 0},      {"1e-1", 0},    {"0x1", 0},   {"inf", 0},   {"nan", 0},
      {"1..2", 0},    {".", 0},       {"", 0},      {" 1", 0},    {"0.5x", 0},
  };
  for (const auto &c : cases) {
    // No case expects -1, so a text that is accepted without storing a factor fails the comparison
    // below.
    double scale = -1;
    std::string reason;
    const bool taken = pc::ParseTimeScale(c.Text, scale, reason);
    EXPECT_EQ(taken, c.Scale != 0) << '"' << c.Text << '"';
    if (taken) {
      EXPECT_EQ(scale, c.Scale) << c.Text;
    } else {
      EXPECT_NE(reason.find("LANDFORM_TIME_SCALE"), std::string::npos) << c.Text;
    }
  }
}

TEST_F(TimeScale, ScalesTheProgramsTimesAndKeepsThemAboveZero) {
  EXPECT_EQ(pc::ScaledMilliseconds(5000), 5000);
  pc::SetTimeScale(0.25);
  EXPECT_EQ(pc::ScaledMilliseconds(5000), 1250);
  EXPECT_EQ(pc::ScaledMilliseconds(1), 1);  // never no time at all
  EXPECT_EQ(pc::ScaledMilliseconds(0), 0);
  EXPECT_EQ(pc::ScaledTime(std::chrono::seconds(3)), std::chrono::milliseconds(750));
  pc::SetTimeScale(pc::LargestTimeScale);  // the largest times, with no overflow
  EXPECT_EQ(pc::ScaledTime(std::chrono::hours(24)), std::chrono::hours(2400));
  EXPECT_EQ(pc::ScaledMilliseconds(5000), 500000);
}

// How many pixels go by between frames of a paced run.
std::uint32_t PixelsPerFrame() {
  pc::Pacer pacer({pc::FramePace::Kind::Paced, 1000.0, 24000.0});
  std::uint32_t pixels = 1;
  while (!pacer.CountPixels(1)) {
    ++pixels;
  }
  return pixels;
}

TEST_F(TimeScale, PacesThePictureAndKeepsTheFrameRate) {
  EXPECT_EQ(PixelsPerFrame(), 24u);
  pc::SetTimeScale(0.25);
  // A quarter of the speed spreads the picture over four times the pixels per frame: 24 / 0.25 =
  // 96.
  EXPECT_EQ(PixelsPerFrame(), 96u);
  pc::SetTimeScale(2);
  EXPECT_EQ(PixelsPerFrame(), 12u);
}

}  // namespace

// The variable unset or empty leaves the scale at 1; set, it must be a
// number in range, and the run says so when it is not.
TEST_F(TimeScale, ComesFromTheEnvironmentWhereSet) {
  const struct {
    const char *Value;  // null: unset
    bool Taken;
    double Scale;
  } cases[] = {{nullptr, true, 1.0}, {"", true, 1.0},   {"0.25", true, 0.25},
               {"x", false, 1.0},    {" ", false, 1.0}, {"0", false, 1.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Value == nullptr ? "unset" : c.Value);
    pc::SetTimeScale(1.0);
    if (c.Value == nullptr) {
      unsetenv(pc::TimeScaleVariable);
    } else {
      setenv(pc::TimeScaleVariable, c.Value, 1);
    }
    std::string reason;
    EXPECT_EQ(pc::TakeTimeScaleFromEnvironment(reason), c.Taken) << reason;
    EXPECT_EQ(pc::TimeScale(), c.Scale);
    EXPECT_EQ(reason.empty(), c.Taken);
  }
  unsetenv(pc::TimeScaleVariable);
}
