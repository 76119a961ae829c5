// The PC's screen and keyboard as an SDL window: mode 13h is the window,
// mode 3 is the terminal the program was started from (its text goes to
// standard output), keys pressed in the window are BIOS keystrokes.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/key_sink.h"
#include "machine/screen.h"
#include "window_picture.h"

namespace pc {

class WindowScreen final : public Screen {
 public:
  WindowScreen(const ScreenOptions &options, KeySink &keys) : fast_(options.Fast), keys_(keys) {}
  ~WindowScreen() override { Shutdown(); }

  // Starts SDL on an X11 or Wayland display; false, with the reason, when
  // there is none, or the display is one the window cannot draw on
  // (worthTelling: say so even when the terminal is used instead).
  bool Open(std::string &reason, bool &worthTelling);

  [[nodiscard]] FramePace Pace() const override;
  void Present(const Frame &frame) override;
  void TakeInput() override;
  void WaitForInput() override;
  bool WaitForInputUntil(std::chrono::steady_clock::time_point deadline) override;
  void Close(int code) override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  void ModeSet(std::uint8_t mode);
  // Shows the newest picture if it changed or the window wants it again.
  void ShowPicture();
  void PumpEvents();
  // The wait for input, for timeoutMs at most (-1: no limit).
  void Wait(int timeoutMs);
  void Handle(const SDL_Event &event);
  void HandleKey(const SDL_KeyboardEvent &key);
  void RequestClose();
  // Ends the run at once when SIGTERM or SIGHUP came.
  void CheckTermination();
  void Shutdown();
  // Standard output with Unix line ends: CR LF from the console becomes LF.
  void Put(char character);

  bool fast_;
  KeySink &keys_;
  WindowPicture picture_;
  bool started_ = false;         // SDL's video subsystem is up
  bool closeRequested_ = false;  // the window's close button gave its Esc already
  bool carriageReturnHeld_ = false;
  std::optional<ClockReading>
      landscape_;  // what the picture grows, once known (a slideshow's newest)
  // The picture and palette of the last frame, drawn again when the window
  // asks for it.
  std::span<const std::uint8_t> video_;
  std::span<const Rgb6> dac_;
};

}  // namespace pc
