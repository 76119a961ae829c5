// The screen of a screensaver on X11: the picture drawn into a window the
// program is handed (the screensaver's, by its id) or into the root window,
// filling it at 4:3 as the window does, crisp, with the same scaler. The
// window is not the program's: nothing of it is asked for but its size and
// exposures, no keyboard or pointer is taken, and nothing of it is changed
// but its pixels. No key ever comes; a slideshow's pause is only time, and
// the screensaver ends the run with SIGTERM, left at its default so that it
// ends the run at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "machine/screen.h"

namespace pc {

class SaverScreen final : public Screen {
 public:
  explicit SaverScreen(const ScreenOptions &options);
  ~SaverScreen() override;

  // Opens the display and takes window (0: the root window); false, with
  // the reason, when there is none to draw into.
  bool Open(unsigned long window, std::string &reason);

  [[nodiscard]] FramePace Pace() const override;
  void Present(const Frame &frame) override;
  void TakeInput() override;
  void WaitForInput() override;
  bool WaitForInputUntil(std::chrono::steady_clock::time_point deadline) override;
  void Close(int code) override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  struct Drawing;  // the X side, kept out of this header
  // Takes in the display's events and draws what they ask for.
  void TakeEvents();

  bool fast_;
  std::unique_ptr<Drawing> drawing_;
};

}  // namespace pc
