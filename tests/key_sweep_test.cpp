// A key at every moment of a run: every key check, each of the first 2,000
// video writes and every character of the status messages. The run forks at
// each moment; the child takes the key, runs to its end and is checked against
// a reference run, while the parent goes on to the next moment. At the fork
// the child is the reference run at that moment: what it shows then must stay
// to the end, and only what is still drawn after the key may change it.
//
// Each run's moments are swept in parts, one test each, so that the parts run
// side by side; together they take every moment once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fp_traps.h"
#include "scripted_fixture.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

using pc::Moment;

using testing_support::KeyChecks;
constexpr std::uint64_t SweptVideoWrites = 2000;
using testing_support::MessageCharacters;
constexpr std::uint32_t Unmade = 0x7FA00000U;  // the signalling NaN fresh blocks hold

enum ChildFailure {
  WrongExit = 10,
  WrongKeys,
  WrongNotice,
  HeightDiffers,
  PixelChangedAfterTheKey,
  PixelDrawnAfterTheKeyDiffers,
  Crashed,
};

// The reference run as the key arrives, kept by the child at the fork.
struct AtTheKey {
  std::vector<std::uint8_t> Picture;
  std::size_t VideoWrites;
  std::size_t ConsoleCharacters;
};

struct Reference {
  std::vector<float> Heights;           // as the second message starts: every point made
  std::vector<std::uint8_t> Generated;  // the picture after the second message
  std::vector<std::uint8_t> Final;      // the picture at the final wait
};

std::vector<float> CopyHeights() {
  std::vector<float> heights;
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    heights.insert(heights.end(), HeightGrid[x - 1], HeightGrid[x - 1] + GridHeight);
  }
  return heights;
}

std::vector<std::uint8_t> CopyPicture() {
  const pc::Machine &m = pc::TheMachine();
  return {m.Video.begin(), m.Video.begin() + pc::VideoBytes};
}

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Reference RunReference(ClockReading clock) {
  Reference reference;
  pc::ScriptedScreen screen;
  screen.Clock = clock;
  screen.KeyAt(Moment::Wait, 0, testing_support::Key('a'));
  screen.Observer = [&](Moment when, std::uint64_t n) {
    if (when == Moment::Console && n == testing_support::FirstMessage.size() + 1) {
      reference.Heights = CopyHeights();
    } else if (when == Moment::Console && n == MessageCharacters) {
      reference.Generated = CopyPicture();
    }
  };
  EXPECT_EQ(screen.Run(), 0);
  // Text mode leaves the graphics memory as the wait found it.
  reference.Final = CopyPicture();
  return reference;
}

// What the child checks once its run has ended; its exit status says what failed.
int CheckChild(const Reference &reference, const AtTheKey &atTheKey,
               const pc::ScriptedScreen &screen, int code) {
  const pc::Machine &m = pc::TheMachine();
  if (code != 0 || m.Mode != TextMode) {
    return WrongExit;
  }
  if (screen.Counts().ReadKeyCalls != 1 || !m.Keys.Empty()) {
    return WrongKeys;
  }
  if (testing_support::TextRow(0).rfind("Landform:", 0) != 0 || !screen.StandardOutput().empty()) {
    return WrongNotice;
  }
  std::size_t i = 0;
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y, ++i) {
      const std::uint32_t bits = Bits(HeightGrid[x - 1][y - 1]);
      if (bits == Unmade) {
        continue;
      }
      const float expected = reference.Heights[i];
      const bool flattened = bits == Bits(SeaHeight) && expected < 0.0F;
      if (bits != Bits(expected) && !flattened) {
        return HeightDiffers;
      }
    }
  }
  // Drawn after the key: the rest of the line or edge under way, and the rest
  // of the messages; each as the reference drew it, during generation unless
  // the messages were already written.
  std::vector<bool> drawnAfter(pc::VideoBytes, false);
  const std::vector<std::uint16_t> &offsets = screen.VideoWriteOffsets();
  for (std::size_t i = atTheKey.VideoWrites; i < offsets.size(); ++i) {
    drawnAfter[offsets[i]] = true;
  }
  const bool messagesAfter = atTheKey.ConsoleCharacters < MessageCharacters;
  for (std::size_t p = 0; p < pc::VideoBytes; ++p) {
    const std::size_t sx = p % pc::VideoWidth;
    const std::size_t sy = p / pc::VideoWidth;
    const bool inMessageCells =
        sy >= 184 && sy < 192 && sx >= 64 && sx < 64 + 8 * testing_support::FirstMessage.size();
    const std::uint8_t pixel = m.Video[p];
    if (drawnAfter[p] || (messagesAfter && inMessageCells)) {
      const std::vector<std::uint8_t> &drawn =
          messagesAfter ? reference.Generated : reference.Final;
      if (pixel != drawn[p]) {
        return PixelDrawnAfterTheKeyDiffers;
      }
    } else if (pixel != atTheKey.Picture[p]) {
      return PixelChangedAfterTheKey;
    }
  }
  return 0;
}

constexpr std::uint64_t SweptMoments = KeyChecks + SweptVideoWrites + MessageCharacters;
constexpr std::uint64_t Parts = 8;

struct SweepPart {
  ClockReading Clock;
  std::uint64_t Part;  // of Parts: the moments [Part, Part + 1) x SweptMoments / Parts
};

std::string PartName(const ::testing::TestParamInfo<SweepPart> &info) {
  const ClockReading &c = info.param.Clock;
  return "At" + std::to_string(c.Hours) + "h" + std::to_string(c.Minutes) + "m" +
         std::to_string(c.Seconds) + "s" + std::to_string(c.Hundredths) + "Part" +
         std::to_string(info.param.Part + 1) + "of" + std::to_string(Parts);
}

// What the test list shows for a part: its name.
void PrintTo(const SweepPart &part, std::ostream *out) {
  *out << PartName(::testing::TestParamInfo<SweepPart>(part, 0));
}

class KeySweepTest : public ::testing::TestWithParam<SweepPart> {};

TEST_P(KeySweepTest, AKeyAtAnyMomentEndsTheRunCleanly) {
  const ClockReading clock = GetParam().Clock;
  const std::uint64_t first = GetParam().Part * SweptMoments / Parts;
  const std::uint64_t end = (GetParam().Part + 1) * SweptMoments / Parts;
  const Reference reference = RunReference(clock);
  ASSERT_EQ(reference.Heights.size(), 64000U);
  ASSERT_EQ(reference.Generated.size(), 64000U);

  std::uint64_t swept = 0;
  std::vector<std::string> failures;
  bool inChild = false;
  AtTheKey atTheKey;
  pc::ScriptedScreen screen;
  screen.Clock = clock;
  screen.RecordVideoWrites = true;
  screen.KeyAt(Moment::Wait, 0, testing_support::Key('a'));
  screen.Observer = [&](Moment when, std::uint64_t n) {
    const bool sweep = !inChild && (when == Moment::KeyCheck ||
                                    (when == Moment::VideoWrite && n <= SweptVideoWrites) ||
                                    (when == Moment::Console && n <= MessageCharacters));
    if (!sweep) {
      return;
    }
    const std::uint64_t moment = swept++;
    if (moment < first || moment >= end) {
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      inChild = true;
      atTheKey = {CopyPicture(), screen.VideoWriteOffsets().size(), screen.ConsoleText().size()};
      pc::PressKey(testing_support::Key('k', 0x25));
      return;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : static_cast<int>(Crashed);
    if (result != 0 && failures.size() < 10) {
      const char *const moments[] = {"key check", "video write", "console character"};
      const char *const faults[] = {"wrong exit",
                                    "wrong keys taken",
                                    "wrong notice",
                                    "a height differs",
                                    "a pixel changed after the key",
                                    "a pixel drawn after the key differs",
                                    "crashed"};
      failures.push_back(
          std::string(moments[static_cast<int>(when)]) + " " + std::to_string(n) + ": " +
          (result >= WrongExit && result <= Crashed ? std::string(faults[result - WrongExit])
                                                    : "exit status " + std::to_string(result)));
    }
  };
  int code = -1;
  {
    const testing_support::InvalidOperationTrap trap;  // no unmade point is read
    code = screen.Run();
  }
  if (inChild) {
    _exit(CheckChild(reference, atTheKey, screen, code));
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(swept, SweptMoments);
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

std::vector<SweepPart> AllParts() {
  std::vector<SweepPart> parts;
  for (const ClockReading clock : {ClockReading{12, 34, 56, 78}, ClockReading{0, 0, 0, 1}}) {
    for (std::uint64_t part = 0; part < Parts; ++part) {
      parts.push_back({clock, part});
    }
  }
  return parts;
}

INSTANTIATE_TEST_SUITE_P(Clocks, KeySweepTest, ::testing::ValuesIn(AllParts()), PartName);

}  // namespace
