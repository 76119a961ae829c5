#include "link_gauge.h"

#include <gtest/gtest.h>

namespace {

using pc::LinkGauge;
using namespace std::chrono_literals;

const LinkGauge::Clock::time_point Start{};

// What is unanswered stays within the window, about 100 ms of the link: a
// frame may start while no more than half of it is unanswered, and carries
// no more than the rest; so the link has the next frame to carry while an
// answer comes back, and a key's result waits behind no more than that.
TEST(LinkGauge, UnansweredStaysWithinTheWindow) {
  LinkGauge gauge;
  EXPECT_EQ(gauge.Window(), LinkGauge::SmallestBudget);  // before the first answer
  EXPECT_EQ(gauge.Budget(), LinkGauge::SmallestBudget);
  EXPECT_TRUE(gauge.MayStartFrame(0, Start));
  gauge.FrameSent(512, 512, true, Start);
  EXPECT_TRUE(gauge.MayStartFrame(0, Start + 10ms));
  EXPECT_EQ(gauge.Budget(), 512U);
  gauge.FrameSent(1024, 512, true, Start + 10ms);
  EXPECT_EQ(gauge.OutstandingBytes(), 1024U);
  EXPECT_FALSE(gauge.MayStartFrame(0, Start + 20ms));
  EXPECT_FALSE(gauge.MayStartFrame(0, Start + 2s));
  // 512 bytes in 20 ms: 25.6 KB/s, a window of 2560 bytes, 512 still owed.
  gauge.Answered(Start + 20ms);
  EXPECT_EQ(gauge.Window(), 2560U);
  EXPECT_TRUE(gauge.MayStartFrame(0, Start + 20ms));
  EXPECT_EQ(gauge.Budget(), 2048U);
  EXPECT_EQ(gauge.Outstanding(), 1U);
  // On a slow link, one frame on its way may already be half the window.
  LinkGauge slow;
  slow.FrameSent(512, 512, true, Start);
  slow.FrameSent(1024, 512, true, Start);
  slow.Answered(Start + 100ms);  // 5 KB/s: the least window
  EXPECT_EQ(slow.Window(), LinkGauge::SmallestWindow);
  EXPECT_FALSE(slow.MayStartFrame(0, Start + 100ms));
  slow.Answered(Start + 200ms);
  EXPECT_TRUE(slow.MayStartFrame(0, Start + 200ms));
}

// Behind another frame, a frame is timed from when the link was through the
// one before it: frames back to back share the link's time, so two on their
// way do not halve the rate, and answers that come in a burst (as a link
// hands on what it held back) do not make it look faster than it is.
TEST(LinkGauge, RateOfFramesBackToBack) {
  LinkGauge gauge;
  gauge.FrameSent(100000, 100000, true, Start);
  gauge.FrameSent(200000, 100000, true, Start + 1ms);
  gauge.Answered(Start + 100ms);  // 1 MB/s
  EXPECT_EQ(gauge.Window(), 100000U);
  gauge.Answered(Start + 200ms);  // the second frame in the next 100 ms
  EXPECT_EQ(gauge.Window(), 100000U);
  // A frame sent once the link was idle again is timed from its sending.
  gauge.FrameSent(400000, 200000, true, Start + 1s);
  gauge.Answered(Start + 1100ms);  // 2 MB/s, with the 1 MB/s before it
  EXPECT_EQ(gauge.Window(), 133333U);

  // 20 KB/s, its answers two at a time every 200 ms.
  LinkGauge bursts;
  auto now = Start;
  std::uint64_t end = 0;
  for (int burst = 0; burst < 5; ++burst) {
    for (int frame = 0; frame < 2; ++frame) {
      end += 2000;
      bursts.FrameSent(end, 2000, true, now);
    }
    now += 200ms;
    bursts.Answered(now);
    bursts.Answered(now);
    EXPECT_EQ(bursts.Window(), 2000U) << "burst " << burst;
  }
}

// The window follows the rate the answers show, over the last quarter
// second: a slow link gets small frames, a fast one large.
TEST(LinkGauge, WindowFollowsTheLink) {
  LinkGauge slow;
  slow.FrameSent(4000, 4000, true, Start);
  slow.Answered(Start + 200ms);  // 20 KB/s: 100 ms of it
  EXPECT_EQ(slow.Window(), 2000U);
  slow.FrameSent(5000, 1000, true, Start + 200ms);
  slow.Answered(Start + 400ms);  // 5 KB/s
  slow.FrameSent(6000, 1000, true, Start + 400ms);
  slow.Answered(Start + 600ms);  // 20 KB/s is more than a quarter second ago
  EXPECT_EQ(slow.Window(), LinkGauge::SmallestWindow);
  LinkGauge fast;
  fast.FrameSent(4000, 4000, true, Start);
  fast.Answered(Start + 1ms);  // 4 MB/s
  EXPECT_EQ(fast.Window(), 400000U);
  // Slower again: 8000 bytes in 199 ms.
  fast.FrameSent(8000, 4000, true, Start + 2ms);
  fast.Answered(Start + 200ms);
  EXPECT_EQ(fast.Window(), 4020U);
}

// A terminal that never answers is not waited for after a while; one that
// answered before and then loses an answer is waited for no longer either.
TEST(LinkGauge, SilentTerminalsAreNotWaitedForForEver) {
  constexpr std::size_t Full = LinkGauge::SmallestBudget;
  LinkGauge never;
  never.FrameSent(Full, Full, true, Start);
  never.FrameSent(2 * Full, Full, true, Start);
  EXPECT_FALSE(never.MayStartFrame(0, Start + 2s));
  EXPECT_TRUE(never.MayStartFrame(0, Start + 4s));
  EXPECT_FALSE(never.Probing());
  EXPECT_EQ(never.Budget(), LinkGauge::UnansweredBudget);
  never.FrameSent(3 * Full, Full, false, Start + 4s);
  never.FrameSent(4 * Full, Full, false, Start + 4s);
  EXPECT_TRUE(never.MayStartFrame(0, Start + 4s));

  LinkGauge once;
  once.FrameSent(Full, Full, true, Start);
  once.Answered(Start + 1ms);
  const std::size_t full = once.Budget();
  once.FrameSent(Full + full, full, true, Start + 10ms);
  once.FrameSent(Full + 2 * full, full, true, Start + 10ms);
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

// A serial line tells what it still holds: no frame while that is more than
// a window, but not for ever: a terminal that has stopped reading holds
// what it was sent, and only a frame that waits can find it stalled.
TEST(LinkGauge, KernelQueueHoldsFramesBack) {
  LinkGauge gauge;
  EXPECT_FALSE(gauge.MayStartFrame(LinkGauge::SmallestBudget + 1, Start));
  EXPECT_TRUE(gauge.MayStartFrame(100, Start));
  EXPECT_FALSE(gauge.MayStartFrame(50000, Start + 1s));
  EXPECT_FALSE(gauge.MayStartFrame(50000, Start + 3s));
  EXPECT_TRUE(gauge.MayStartFrame(50000, Start + 5s));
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

namespace {

// The end waits for the answers owed only from a terminal that still
// answers: one that has answered nothing for Silence, even while frames went
// on after a lost answer was given up on, is not waited for.
TEST(LinkGauge, AnsweringOnlyWhileAnswersCome) {
  LinkGauge gauge;
  EXPECT_FALSE(gauge.Answering(Start));  // nothing owed
  EXPECT_EQ(gauge.OwedFor(Start + 1h), LinkGauge::Clock::duration::zero());
  gauge.FrameSent(100, 100, true, Start);
  EXPECT_TRUE(gauge.Answering(Start + 1s));
  gauge.Answered(Start + 1s);
  EXPECT_FALSE(gauge.Answering(Start + 1s));
  gauge.FrameSent(200, 100, true, Start + 10s);  // owed from now on
  EXPECT_TRUE(gauge.Answering(Start + 12s));
  EXPECT_FALSE(gauge.Answering(Start + 14s));
  // The lost answer given up on; the next frame's is owed since the last
  // answer, not since it went out.
  EXPECT_TRUE(gauge.MayStartFrame(0, Start + 14s));
  gauge.FrameSent(300, 100, true, Start + 14s);
  EXPECT_FALSE(gauge.Answering(Start + 14s));
  EXPECT_EQ(gauge.OwedFor(Start + 15s), 5s);
  // A request that was never sent is not owed.
  gauge.Answered(Start + 15s);
  gauge.FrameSent(400, 100, true, Start + 20s);
  gauge.Dropped(300);
  gauge.FrameSent(500, 100, true, Start + 30s);
  EXPECT_TRUE(gauge.Answering(Start + 31s));
  EXPECT_EQ(gauge.OwedFor(Start + 31s), 1s);
}

}  // namespace
