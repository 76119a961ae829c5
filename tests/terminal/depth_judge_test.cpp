#include "depth_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using pc::DepthJudge;
using pc::LinkGauge;
using namespace std::chrono_literals;
using Verdict = DepthJudge::Verdict;
using Clock = LinkGauge::Clock;

const Clock::time_point Start{};

struct LinkCase {
  const char *Name;
  long double BytesPerSecond;
  std::chrono::milliseconds FillingFrom;  // frames fill their budget from then on
  std::chrono::milliseconds RedrawEvery;  // the picture drawn afresh so often, 0 for never
  std::chrono::milliseconds Length;
  Verdict Expected;
};

// A terminal that answers each request once the link, at its rate, has
// carried everything before it; frames start as the gauge lets them, each
// filling its budget (the picture makes more than the link carries) or not.
Verdict Judged(const LinkCase &c) {
  LinkGauge gauge;
  DepthJudge judge;
  judge.Restart(Start);
  std::deque<Clock::time_point> answers;
  Clock::time_point linkFree = Start;
  std::uint64_t end = 0;
  Verdict verdict = Verdict::Undecided;
  auto lastRedraw = Start;
  for (auto now = Start; now < Start + c.Length; now += 10ms) {
    while (!answers.empty() && answers.front() <= now) {
      gauge.Answered(answers.front());
      answers.pop_front();
    }
    if (c.RedrawEvery > 0ms && now - lastRedraw >= c.RedrawEvery) {
      lastRedraw = now;
      gauge.RestartBehind();
    }
    if (!gauge.MayStartFrame(0, now)) {
      continue;
    }
    const bool filled = now - Start >= c.FillingFrom;
    const std::size_t bytes = filled ? gauge.Budget() : 200;
    end += bytes;
    gauge.FrameSent(end, bytes, true, now, filled);
    linkFree = std::max(linkFree, now) +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<long double>(
                   static_cast<long double>(bytes) / c.BytesPerSecond));
    answers.push_back(linkFree + 2ms);
    verdict = judge.Judge(gauge, now);
  }
  return verdict;
}

// 256 colours for a link slower than 24-bit colour needs, once frames have
// filled their budget for a second; 24-bit colour where the link keeps up,
// or once the picture has been watched for the decision time at its size.
// Each picture drawn afresh is a burst that shows nothing of the link.
TEST(DepthJudge, FewerColoursOnlyForALinkThatFallsBehind) {
  const LinkCase cases[] = {
      {"20 KB/s, frames full", 20000, 0ms, 0ms, 1500ms, Verdict::Indexed},
      {"20 KB/s, frames full after a second with room", 20000, 1000ms, 0ms, 2500ms,
       Verdict::Indexed},
      {"4 MB/s, frames full", 4e6L, 0ms, 0ms, 3500ms, Verdict::Direct},
      {"20 KB/s, frames with room", 20000, 10000ms, 0ms, 3500ms, Verdict::Direct},
      {"20 KB/s, full frames starting after the decision", 20000, 3200ms, 0ms, 5000ms,
       Verdict::Direct},
      {"20 KB/s, full frames, drawn afresh each 0.8 s", 20000, 0ms, 800ms, 2900ms,
       Verdict::Undecided},
  };
  for (const LinkCase &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Judged(c), c.Expected);
  }
}

}  // namespace
