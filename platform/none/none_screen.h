// No screen at all (--screen=none): the landscape grows at full speed with
// nothing shown, for a picture saved to a file (--save) by a script or a
// timer. There is no keyboard either, so the wait for a key ends at once; a
// slideshow's pause is only time, ended early by SIGINT (Ctrl-Break) as any
// wait is. As in the window, a file too large or a closed pipe is a write
// that fails, reported as such, not a signal that ends the run.
#pragma once

#include <chrono>
#include <cstddef>

#include "machine/key_sink.h"
#include "machine/screen.h"

namespace pc {

class NoneScreen final : public Screen {
 public:
  explicit NoneScreen(KeySink &keys);

  void Present(const Frame &frame) override;
  // The key no keyboard types: Enter, at once.
  void WaitForInput() override;
  bool WaitForInputUntil(std::chrono::steady_clock::time_point deadline) override;
  // The runtime's report still goes to standard output, with Unix line ends.
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  KeySink &keys_;
};

}  // namespace pc
