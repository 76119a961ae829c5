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
    if (probes_.empty() && !owing_) {
      owedSince_ = now;
      owing_ = true;
    }
    probes_.push_back(Probe{end, frameBytes, now});
  }
}

void LinkGauge::Answered(Clock::time_point now) {
  if (probes_.empty()) {
    return;  // an answer to a request from before a reset
  }
  const Probe probe = probes_.front();
  probes_.pop_front();
  answeredBytes_ += probe.Bytes;
  heard_ = true;
  heardSinceRestart_ = true;
  silent_ = false;
  // The link took up this frame once it was sent and the one before it was
  // through, whichever came later.
  const Clock::time_point started = std::max(probe.Sent, owedSince_);
  owedSince_ = now;
  owing_ = !probes_.empty();
  // Frames back to back share the link's time between them, whenever their
  // answers come: the sum of the bytes over the sum of the times is the
  // rate. A small frame sent to an idle link is mostly round trip, so the
  // rate is a floor there.
  carried_.push_back(Carried{probe.Bytes, now - started});
  std::size_t bytes = 0;
  Clock::duration took{};
  for (const Carried &each : carried_) {
    bytes += each.Bytes;
    took += each.Took;
  }
  while (carried_.size() > 1 && took - carried_.front().Took >= RateTime) {
    bytes -= carried_.front().Bytes;
    took -= carried_.front().Took;
    carried_.pop_front();
  }
  const double seconds = std::chrono::duration<double>(took).count();
  bytesPerSecond_ = static_cast<double>(bytes) / std::max(seconds, 1e-4);
}

void LinkGauge::Dropped(std::uint64_t written) {
  while (!probes_.empty() && probes_.back().End > written) {
    probes_.pop_back();
  }
  if (probes_.empty()) {
    owing_ = false;  // the requests still owed were never sent
  }
}

bool LinkGauge::MayStartFrame(std::size_t queued, Clock::time_point now) {
  // A serial line that still holds more than a window; not for longer than
  // Silence, as a terminal that has stopped reading holds what it was sent
  // for ever: the output's stall limit decides on that.
  if (queued > Window()) {
    if (!queueHolding_) {
      queueHolding_ = true;
      queueHoldingSince_ = now;
    }
    if (now - queueHoldingSince_ <= ScaledTime(Silence)) {
      return false;
    }
  } else {
    queueHolding_ = false;
  }
  if (probes_.empty() || silent_) {
    return true;
  }
  if (now - probes_.front().Sent > ScaledTime(Silence)) {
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
  // With half the window on its way the link has work while the next frame
  // is made; more, and what changed merges into the next frame.
  return OutstandingBytes() * 2 <= Window();
}

std::size_t LinkGauge::OutstandingBytes() const {
  std::size_t bytes = 0;
  for (const Probe &probe : probes_) {
    bytes += probe.Bytes;
  }
  return bytes;
}

bool LinkGauge::Behind(double bytesPerSecond, Clock::time_point now) const {
  return filling_ && now - fillingSince_ >= BehindTime && bytesPerSecond_ < bytesPerSecond;
}

void LinkGauge::RestartBehind() {
  filling_ = false;
  heardSinceRestart_ = false;
}

std::size_t LinkGauge::Window() const {
  if (!heard_) {
    return SmallestBudget;
  }
  const double bytes = bytesPerSecond_ * std::chrono::duration<double>(FrameTime).count();
  return std::clamp(static_cast<std::size_t>(bytes), SmallestWindow, LargestBudget);
}

std::size_t LinkGauge::Budget() const {
  if (silent_) {
    return UnansweredBudget;
  }
  const std::size_t window = Window();
  return window - std::min(OutstandingBytes(), window / 2);
}

void LinkGauge::Reset() {
  probes_.clear();
  owing_ = false;
}

}  // namespace pc
