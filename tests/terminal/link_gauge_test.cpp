#include "link_gauge.h"

#include <gtest/gtest.h>

namespace {

using pc::LinkGauge;
using namespace std::chrono_literals;

const LinkGauge::Clock::time_point Start{};

// One frame on its way at a time: the next starts once the terminal has
// answered the last one's request.
TEST(LinkGauge, NextFrameWaitsForTheAnswer) {
  LinkGauge gauge;
  EXPECT_TRUE(gauge.MayStartFrame(0, Start));
  gauge.FrameSent(1000, 1000, true, Start);
  EXPECT_FALSE(gauge.MayStartFrame(0, Start + 10ms));
  EXPECT_FALSE(gauge.MayStartFrame(0, Start + 2s));
  gauge.Answered(Start + 50ms);
  EXPECT_TRUE(gauge.MayStartFrame(0, Start + 50ms));
  EXPECT_EQ(gauge.Outstanding(), 0U);
}

// The budget follows the rate the answers show: a slow link gets small
// frames, a fast one large.
TEST(LinkGauge, BudgetFollowsTheLink) {
  LinkGauge slow;
  EXPECT_EQ(slow.Budget(), LinkGauge::SmallestBudget);
  slow.FrameSent(4000, 4000, true, Start);
  slow.Answered(Start + 200ms);  // 20 KB/s
  EXPECT_EQ(slow.Budget(), LinkGauge::SmallestBudget);
  LinkGauge fast;
  fast.FrameSent(4000, 4000, true, Start);
  fast.Answered(Start + 1ms);  // 4 MB/s
  EXPECT_EQ(fast.Budget(), 400000U);
  // Slower again: the budget halves each answer, down to the least.
  fast.FrameSent(8000, 4000, true, Start + 2ms);
  fast.Answered(Start + 200ms);
  EXPECT_EQ(fast.Budget(), 200000U);
}

// A terminal that never answers is not waited for after a while; one that
// answered before and then loses an answer is waited for no longer either.
TEST(LinkGauge, SilentTerminalsAreNotWaitedForForEver) {
  LinkGauge never;
  never.FrameSent(100, 100, true, Start);
  EXPECT_FALSE(never.MayStartFrame(0, Start + 2s));
  EXPECT_TRUE(never.MayStartFrame(0, Start + 4s));
  EXPECT_FALSE(never.Probing());
  never.FrameSent(200, 100, false, Start + 4s);
  EXPECT_TRUE(never.MayStartFrame(0, Start + 4s));

  LinkGauge once;
  once.FrameSent(100, 100, true, Start);
  once.Answered(Start + 1ms);
  once.FrameSent(200, 100, true, Start + 10ms);
  EXPECT_FALSE(once.MayStartFrame(0, Start + 1s));
  EXPECT_TRUE(once.MayStartFrame(0, Start + 4s));
  EXPECT_TRUE(once.Probing());
}

// A frame cut off before its request was written owes no answer.
TEST(LinkGauge, DroppedRequestsOweNoAnswer) {
  LinkGauge gauge;
  gauge.FrameSent(1000, 1000, true, Start);
  gauge.FrameSent(3000, 2000, true, Start);
  gauge.Dropped(2500);
  EXPECT_EQ(gauge.Outstanding(), 1U);
  gauge.Answered(Start + 1ms);
  EXPECT_TRUE(gauge.MayStartFrame(0, Start + 1ms));
}

// A serial line tells what it still holds: no frame while that is more than one.
TEST(LinkGauge, KernelQueueHoldsFramesBack) {
  LinkGauge gauge;
  EXPECT_FALSE(gauge.MayStartFrame(LinkGauge::SmallestBudget + 1, Start));
  EXPECT_TRUE(gauge.MayStartFrame(100, Start));
}

struct BehindCase {
  const char *Name;
  int Frames;
  std::chrono::milliseconds Answer;  // how long each 4000-byte frame takes
  int Unfilled;                      // the frame that had room, -1 for none
  int Restarted;                     // RestartBehind before this frame, -1 for none
  bool Behind;
};

// Behind a picture that makes more than it carries: every frame sent for a
// second, once the rate is known, has filled its budget and the answers show
// a slow link. A frame with room, or a restart (the picture drawn afresh at
// a new size), starts the second again.
TEST(LinkGauge, BehindWhenFramesKeepFillingASlowLink) {
  const BehindCase cases[] = {
      {"1.2 s of full frames at 20 KB/s", 6, 200ms, -1, -1, true},
      {"0.8 s of them", 4, 200ms, -1, -1, false},
      {"one frame with room", 6, 200ms, 2, -1, false},
      {"a restart", 6, 200ms, -1, 2, false},
      {"full frames at 4 MB/s", 1200, 1ms, -1, -1, false},
  };
  for (const BehindCase &c : cases) {
    SCOPED_TRACE(c.Name);
    LinkGauge gauge;
    // The first frame goes before the rate is known: it never counts.
    gauge.FrameSent(4000, 4000, true, Start, true);
    auto now = Start + c.Answer;
    gauge.Answered(now);
    EXPECT_FALSE(gauge.Behind(96000, now));
    for (int i = 0; i < c.Frames; ++i) {
      if (i == c.Restarted) {
        gauge.RestartBehind();
        gauge.FrameSent(0, 4000, true, now, true);  // before the next answer: not counted
        now += c.Answer;
        gauge.Answered(now);
      }
      gauge.FrameSent(static_cast<std::uint64_t>(i + 2) * 4000, 4000, true, now, i != c.Unfilled);
      now += c.Answer;
      gauge.Answered(now);
    }
    EXPECT_EQ(gauge.Behind(96000, now), c.Behind);
  }
}

}  // namespace
