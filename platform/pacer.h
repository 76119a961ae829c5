// Keeps the pace at which the picture grows, and says when a frame is due.
// Paced, the machine draws about as fast as a fast PC of its day (24,000
// points a second) and sleeps between frames; fast, it never sleeps and a
// frame is shown at most once per refresh.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacer(bool fast, double pixelsPerSecond = 24000.0, double framesPerSecond = 60.0);

  // After every pixel write. True when a frame is due now; paced, it has
  // already slept so that the pixels keep their pace.
  bool PixelWritten();
  // For changes other than pixels (text, palette, polling): true when a frame
  // is due by the clock alone.
  [[nodiscard]] bool FrameDue() const;
  // The screen presented a frame now.
  void FramePresented();

  [[nodiscard]] bool Fast() const { return fast_; }

 private:
  bool fast_;
  Clock::duration frameInterval_;
  std::uint32_t pixelsPerFrame_;
  std::uint32_t pixelsThisFrame_ = 0;
  bool started_ = false;
  Clock::time_point due_{};  // when the pixels drawn so far should be done
  Clock::time_point lastFrame_{};
};

}  // namespace pc
