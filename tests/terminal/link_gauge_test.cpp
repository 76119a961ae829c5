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
  bool Filled;
  std::chrono::milliseconds Answer;  // how long each 4000-byte frame takes
  bool Behind;
};

// Behind a picture that makes more than it carries: only when frames keep
// filling their budget and the answers show a slow link.
TEST(LinkGauge, BehindWhenFramesFillASlowLink) {
  const BehindCase cases[] = {
      {"full frames, 20 KB/s", LinkGauge::FilledFramesBehind, true, 200ms, true},
      {"one full frame too few", LinkGauge::FilledFramesBehind - 1, true, 200ms, false},
      {"frames with room, 20 KB/s", 10, false, 200ms, false},
      {"full frames, 4 MB/s", 10, true, 1ms, false},
  };
  for (const BehindCase &c : cases) {
    SCOPED_TRACE(c.Name);
    LinkGauge gauge;
    EXPECT_FALSE(gauge.Behind(96000));  // nothing heard yet
    auto now = Start;
    for (int i = 0; i < c.Frames; ++i) {
      gauge.FrameSent(static_cast<std::uint64_t>(i + 1) * 4000, 4000, true, now, c.Filled);
      now += c.Answer;
      gauge.Answered(now);
    }
    EXPECT_EQ(gauge.Behind(96000), c.Behind);
  }
}

}  // namespace
