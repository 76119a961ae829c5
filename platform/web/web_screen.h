// The PC's screen and keyboard as a web page: mode 13h is a canvas, crisp at
// 4:3 in the largest box the page allows (the window's scaler), mode 3 is
// text on the page, keys pressed on the page are BIOS keystrokes.
#pragma once

#include <cstdint>
#include <vector>

#include "pc_model.h"
#include "sharp_scaler.h"

namespace pc {

class WebScreen final : public Screen {
 public:
  explicit WebScreen(bool fast) : fast_(fast) {}

  [[nodiscard]] FramePace Pace() const override;
  void Present(const Frame &frame) override;
  void TakeInput() override;
  void WaitForInput() override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  // Takes in the keys the page has; true when one reached the machine.
  bool TakeKeys();
  // Draws what changed since the last picture, at the canvas's size.
  void ShowPicture();

  bool fast_;
  bool graphics_ = false;
  bool named_ = false;  // the page has the landscape's name
  SharpScaler scaler_;
  std::vector<std::uint32_t> pixels_;  // the canvas, RGBA
  WindowColours colours_{};
  Area pending_;      // picture pixels to draw again
  bool all_ = false;  // the whole canvas is to be drawn again
};

}  // namespace pc
