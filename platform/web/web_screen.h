// The PC's screen and keyboard as a web page: mode 13h is a canvas, crisp at
// 4:3 in the largest box the page allows (the picture's scaler), mode 3 is
// text on the page, keys pressed on the page are BIOS keystrokes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/key_sink.h"
#include "machine/screen.h"
#include "picture/sharp_scaler.h"

namespace pc {

class WebScreen final : public Screen {
 public:
  // Keys pressed on the page go to keys.
  WebScreen(bool fast, KeySink &keys) : fast_(fast), keys_(keys) {}

  [[nodiscard]] FramePace Pace() const override;
  void Present(const Frame &frame) override;
  void TakeInput() override;
  void WaitForInput() override;
  bool WaitForInputUntil(std::chrono::steady_clock::time_point deadline) override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  // Takes in the keys the page has; true when one reached the key sink.
  bool TakeKeys();
  // Draws what changed since the last picture, at the canvas's size: the
  // frame's picture in its palette.
  void ShowPicture(std::span<const std::uint8_t> video, std::span<const Rgb6> dac);
  // Draws the last frame presented, if it was not drawn (fast).
  void ShowOwedPicture();

  bool fast_;
  KeySink &keys_;
  bool graphics_ = false;
  std::optional<ClockReading> named_;  // the landscape whose name the page has
  SharpScaler scaler_;
  std::vector<std::uint32_t> pixels_;  // the canvas, RGBA
  WindowColours colours_{};
  Area pending_;      // picture pixels to draw again
  bool all_ = false;  // the whole canvas is to be drawn again
  // The last frame's picture (the machine's memory, which outlives it), and
  // whether it is still to be drawn.
  std::span<const std::uint8_t> video_;
  std::span<const Rgb6> dac_;
  bool owed_ = false;
};

}  // namespace pc
