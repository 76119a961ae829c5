#include "pacer.h"

#include <time.h>

#include <limits>

#include "break_signal.h"
#include "time_scale.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace pc {

namespace {

// How far the pace may fall behind (a slow frame, a stopped process) before it
// stops trying to catch up and starts again from now.
constexpr auto MaximumLag = std::chrono::milliseconds(100);
// Fast, how many pixels go by between looks at the clock.
constexpr std::uint32_t FastPixelsPerLook = 1024;
// How many key checks go by between looks at the clock.
constexpr std::uint32_t KeyChecksPerLook = 16;
// Input is taken in at most this often between frames.
constexpr auto InputInterval = std::chrono::milliseconds(1);
// On demand the counts never run out in a run.
constexpr std::uint32_t Never = std::numeric_limits<std::uint32_t>::max();

// A web page has its time only while the run hands control back to it: there
// the sleep does so, through the page's timer (Asyncify). Elsewhere Ctrl-Break
// signalled (by a signal, which cuts the sleep short) ends the sleep, so that
// the run ends at once rather than at its next frame.
void SleepUntil(Pacer::Clock::time_point when) {
#ifdef __EMSCRIPTEN__
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Pacer::Clock::now());
  if (left.count() > 0) {
    emscripten_sleep(static_cast<unsigned>(left.count()));
  }
#else
  while (!CtrlBreakSignalled()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when - Pacer::Clock::now());
    if (left.count() <= 0) {
      return;
    }
    const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                        static_cast<long>(left.count() % 1000000000)};
    if (nanosleep(&wait, nullptr) == 0) {
      return;
    }
  }
#endif
}

Pacer::Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Pacer::Clock::duration>(std::chrono::duration<double>(seconds));
}

std::uint32_t PixelsPerCount(const FramePace &pace) {
  switch (pace.Mode) {
    case FramePace::Kind::Paced:
      // At the time scale's pace; frames keep their rate, the screen's.
      return static_cast<std::uint32_t>(pace.PixelsPerSecond / pace.FramesPerSecond / TimeScale());
    case FramePace::Kind::Fast:
      return FastPixelsPerLook;
    case FramePace::Kind::OnDemand:
      break;
  }
  return Never;
}

}  // namespace

Pacer::Pacer(const FramePace &pace)
    : kind_(pace.Mode),
      frameInterval_(Seconds(1.0 / pace.FramesPerSecond)),
      pixelsPerCount_(PixelsPerCount(pace)),
      pixelsLeft_(pixelsPerCount_),
      keyChecksLeft_(kind_ == FramePace::Kind::OnDemand ? Never : KeyChecksPerLook) {}

Pacer::Clock::time_point Pacer::Now() {
  ++clockReads_;
  return Clock::now();
}

bool Pacer::PixelsCounted() {
  pixelsLeft_ = pixelsPerCount_;
  switch (kind_) {
    case FramePace::Kind::OnDemand:
      return false;
    case FramePace::Kind::Fast: {
      const Clock::time_point now = Now();
      if (now - lastFrame_ < frameInterval_) {
        return false;
      }
      lastFrame_ = now;
      return true;
    }
    case FramePace::Kind::Paced:
      break;
  }
  const Clock::time_point now = Now();
  if (!started_ || now > due_ + MaximumLag) {
    started_ = true;
    due_ = now;
  }
  due_ += frameInterval_;
  SleepUntil(due_);
  lastFrame_ = due_;
  return true;
}

Pacer::Look Pacer::KeyChecksCounted() {
  if (kind_ == FramePace::Kind::OnDemand) {
    keyChecksLeft_ = Never;
    return Look::Nothing;
  }
  keyChecksLeft_ = KeyChecksPerLook;
  if (inputAfterFrame_) {
    inputAfterFrame_ = false;
    return Look::Input;
  }
  const Clock::time_point now = Now();
  if (now - lastFrame_ >= frameInterval_) {
    lastFrame_ = now;
    lastInput_ = now;
    return Look::Frame;
  }
  if (now - lastInput_ >= InputInterval) {
    lastInput_ = now;
    return Look::Input;
  }
  return Look::Nothing;
}

void Pacer::FrameShown(bool inputTaken) {
  if (kind_ == FramePace::Kind::OnDemand || inputTaken) {
    return;
  }
  inputAfterFrame_ = true;
  keyChecksLeft_ = 1;
}

}  // namespace pc
