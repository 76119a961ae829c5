// What shows the machine: a backend (window, terminal, scripted) is handed
// one frame at a time and gives keys back through the key sink it was made
// with. It knows nothing else of the machine, and is made with the options
// the user gave every screen.
#pragma once

#include <chrono>
#include <cstddef>

#include "frame.h"

namespace pc {

// What the user asks of the terminal's colours (--colour=), over everything
// the terminal is found to have.
enum class ColourOption {
  Auto,        // what the terminal is found to have (and NO_COLOR, where set)
  Never,       // no colour codes at all: characters of growing ink
  Indexed256,  // the xterm 256-colour palette
  Direct,      // 24-bit RGB
};

// What the user asked of whichever screen shows the machine.
struct ScreenOptions {
  bool Fast = false;                         // draw as fast as the machine goes
  ColourOption Colour = ColourOption::Auto;  // the terminal's colours
};

class Screen {
 public:
  Screen() = default;
  Screen(const Screen &) = delete;
  Screen &operator=(const Screen &) = delete;
  virtual ~Screen() = default;

  // How often the screen wants frames while the picture is drawn.
  [[nodiscard]] virtual FramePace Pace() const { return {}; }
  // Show the machine as the frame shows it; it also says what changed since
  // the last one.
  virtual void Present(const Frame &frame) = 0;
  // Take in keys (and whatever else came) now, without waiting.
  virtual void TakeInput() {}
  // Wait until input may have come (a key, a signal, or a while) and take it
  // in. The machine asks again while no keystroke is in the buffer.
  virtual void WaitForInput() = 0;
  // As WaitForInput, but back by deadline at the latest (a slideshow's
  // pause): true when the deadline has come.
  virtual bool WaitForInputUntil(std::chrono::steady_clock::time_point deadline) {
    WaitForInput();
    return std::chrono::steady_clock::now() >= deadline;
  }
  // The run ends with this code: give back what the screen took (window,
  // terminal modes). The picture is left as it is on the machine.
  virtual void Close(int code) { static_cast<void>(code); }
  // The runtime's own report, written after Close.
  virtual void WriteStandardOutput(const char *text, std::size_t length) = 0;
  // Leave the run with this exit code.
  [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace pc
