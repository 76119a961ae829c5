// Whether a terminal that shows 24-bit colour gets it over its link. 24-bit
// colour takes about three times the bytes of 256 colours: a link found
// behind in the first seconds of the picture at its size gets 256 instead.
#pragma once

#include <chrono>

#include "link_gauge.h"

namespace pc {

class DepthJudge {
 public:
  enum class Verdict {
    Undecided,
    Direct,   // the link carries 24-bit colour
    Indexed,  // the link is behind: 256 colours
  };

  // The picture at a new size: its first seconds are watched afresh.
  void Restart(LinkGauge::Clock::time_point now) { since_ = now; }
  // After each frame sent; once decided, the verdict stays.
  Verdict Judge(const LinkGauge &link, LinkGauge::Clock::time_point now);

  // A link that carries less than this, with frames filling their budget,
  // is behind 24-bit colour.
  static constexpr double DirectBytesPerSecond = 96000;
  // How long the picture at its size is watched.
  static constexpr auto DecisionTime = std::chrono::seconds(3);

 private:
  LinkGauge::Clock::time_point since_{};
  Verdict verdict_ = Verdict::Undecided;
};

}  // namespace pc
