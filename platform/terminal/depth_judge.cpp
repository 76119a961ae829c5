/*
 * Settles on Indexed as soon as the link is behind, but on Direct only once DecisionTime has
 * passed.
 */
#include "depth_judge.h"

namespace pc {

DepthJudge::Verdict DepthJudge::Judge(const LinkGauge &link, LinkGauge::Clock::time_point now) {
  if (verdict_ != Verdict::Undecided) {
    return verdict_;
  }
  if (link.Behind(DirectBytesPerSecond, now)) {
    verdict_ = Verdict::Indexed;
  } else if (now - since_ >= DecisionTime) {
    verdict_ = Verdict::Direct;
  }
  return verdict_;
}

}  // namespace pc
