// Keeps the pace at which the picture grows and says when a frame or a look
// at the input is due. Paced, the machine draws about as fast as a fast PC of
// its day (24,000 points a second) and sleeps between frames; fast, it never
// sleeps and a frame is shown at most once per refresh.
//
// Pixels and key checks are counted; only when a count runs out is the clock
// read, once.
#pragma once

#include <chrono>
#include <cstdint>

#include "frame.h"

namespace pc {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // What a key check is to do.
  enum class Look {
    Nothing,
    Input,  // take in the input
    Frame,  // take in the input and show a frame
  };

  explicit Pacer(const FramePace &pace = {});

  // The pixels written until PixelsCounted is to be asked.
  [[nodiscard]] std::uint32_t PixelsLeft() const { return pixelsLeft_; }
  // n more pixels written, at most PixelsLeft: true when the pixels of a
  // frame are counted and PixelsCounted is to be asked.
  bool CountPixels(std::uint32_t n) {
    pixelsLeft_ -= n;
    return pixelsLeft_ == 0;
  }
  // True when a frame is due; paced, it has already slept so that the pixels
  // keep their pace.
  bool PixelsCounted();

  // The key checks until KeyChecksCounted is to be asked.
  [[nodiscard]] std::uint32_t KeyChecksLeft() const { return keyChecksLeft_; }
  // n more key checks, at most KeyChecksLeft: true when KeyChecksCounted is
  // to be asked.
  bool CountKeyChecks(std::uint32_t n) {
    keyChecksLeft_ -= n;
    return keyChecksLeft_ == 0;
  }
  Look KeyChecksCounted();

  // A frame was shown; unless the input was taken in with it, the next key
  // check takes it in.
  void FrameShown(bool inputTaken);

  // How many times the clock was read.
  [[nodiscard]] std::uint64_t ClockReads() const { return clockReads_; }

 private:
  Clock::time_point Now();

  FramePace::Kind kind_;
  Clock::duration frameInterval_;
  std::uint32_t pixelsPerCount_;
  std::uint32_t pixelsLeft_;
  std::uint32_t keyChecksLeft_;
  bool inputAfterFrame_ = false;
  bool started_ = false;
  Clock::time_point due_{};  // paced: when the pixels drawn so far should be done
  Clock::time_point lastFrame_{};
  Clock::time_point lastInput_{};
  std::uint64_t clockReads_ = 0;
};

}  // namespace pc
