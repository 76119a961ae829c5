#include "link_gauge.h"

#include <algorithm>

namespace pc {

namespace {

constexpr std::size_t LargestBudget = std::size_t{1} << 20;

}  // namespace

void LinkGauge::FrameSent(std::uint64_t end, std::size_t frameBytes, bool probed,
                          Clock::time_point now, bool filled) {
  if (!filled) {
    filling_ = false;
  } else if (!filling_ && heardSinceRestart_) {
    filling_ = true;
    fillingSince_ = now;
  }
  if (probed) {
    probes_.push_back(Probe{end, frameBytes, now});
  }
}

void LinkGauge::Answered(Clock::time_point now) {
  if (probes_.empty()) {
    return;  // an answer to a request from before a reset
  }
  const Probe probe = probes_.front();
  probes_.pop_front();
  heard_ = true;
  heardSinceRestart_ = true;
  silent_ = false;
  const long double seconds = std::chrono::duration<long double>(now - probe.Sent).count();
  // A small frame is mostly round trip: the rate it shows is a floor. A
  // faster link shows at once, a slower one over a few frames.
  const long double sample =
      static_cast<long double>(probe.Bytes) / std::max(seconds, static_cast<long double>(1e-4L));
  bytesPerSecond_ = std::max(sample, bytesPerSecond_ / 2.0L);
}

void LinkGauge::Dropped(std::uint64_t written) {
  while (!probes_.empty() && probes_.back().End > written) {
    probes_.pop_back();
  }
}

bool LinkGauge::MayStartFrame(std::size_t queued, Clock::time_point now) {
  if (queued > Budget()) {
    return false;  // a serial line still holds more than a frame
  }
  if (probes_.empty() || silent_) {
    return true;
  }
  if (now - probes_.front().Sent > Silence) {
    // Never answered: the terminal does not answer such requests. Answered
    // before: this one was lost (or the link is slower than can be helped).
    if (heard_) {
      probes_.pop_front();
    } else {
      silent_ = true;
      probes_.clear();
    }
    return true;
  }
  return false;  // the last frame is not through yet: merge into the next
}

bool LinkGauge::Behind(long double bytesPerSecond, Clock::time_point now) const {
  return filling_ && now - fillingSince_ >= BehindTime && bytesPerSecond_ < bytesPerSecond;
}

void LinkGauge::RestartBehind() {
  filling_ = false;
  heardSinceRestart_ = false;
}

std::size_t LinkGauge::Budget() const {
  const long double bytes = bytesPerSecond_ * std::chrono::duration<long double>(FrameTime).count();
  return std::clamp(static_cast<std::size_t>(bytes), SmallestBudget, LargestBudget);
}

void LinkGauge::Reset() { probes_.clear(); }

}  // namespace pc
