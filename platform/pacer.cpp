#include "pacer.h"

#include <thread>

namespace pc {

namespace {

// How far the pace may fall behind (a slow frame, a stopped process) before it
// stops trying to catch up and starts again from now.
constexpr auto MaximumLag = std::chrono::milliseconds(100);
// In fast mode, how many pixels go by between looks at the clock.
constexpr std::uint32_t FastCheckInterval = 1024;

Pacer::Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

Pacer::Pacer(bool fast, double pixelsPerSecond, double framesPerSecond)
    : fast_(fast),
      frameInterval_(Seconds(1.0 / framesPerSecond)),
      pixelsPerFrame_(fast ? FastCheckInterval
                           : static_cast<std::uint32_t>(pixelsPerSecond / framesPerSecond)),
      lastFrame_(Clock::now()) {}

bool Pacer::PixelWritten() {
  if (++pixelsThisFrame_ < pixelsPerFrame_) {
    return false;
  }
  pixelsThisFrame_ = 0;
  if (fast_) {
    return FrameDue();
  }
  const Clock::time_point now = Clock::now();
  if (!started_ || now > due_ + MaximumLag) {
    started_ = true;
    due_ = now;
  }
  due_ += frameInterval_;
  std::this_thread::sleep_until(due_);
  return true;
}

bool Pacer::FrameDue() const { return Clock::now() - lastFrame_ >= frameInterval_; }

void Pacer::FramePresented() { lastFrame_ = Clock::now(); }

}  // namespace pc
