// The PC's screen and keyboard as an SDL window: mode 13h is the window,
// mode 3 is the terminal the program was started from (its text goes to
// standard output), keys pressed in the window are BIOS keystrokes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "pacer.h"
#include "pc_model.h"
#include "screens.h"
#include "window_picture.h"

namespace pc {

class WindowScreen final : public Screen {
 public:
  explicit WindowScreen(const ScreenOptions &options) : pacer_(options.Fast) {}
  ~WindowScreen() override { Shutdown(); }

  // Starts SDL on an X11 or Wayland display; false, with the reason, when
  // there is none.
  bool Open(std::string &reason);

  void ModeSet() override;
  void PixelWritten(std::uint16_t offset) override;
  void PaletteWritten() override;
  void ConsoleCharacter(char character) override;
  void Poll() override;
  void WaitForKey() override;
  void Close(int code) override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  // Takes in events and shows the newest picture if it changed.
  void Frame();
  void Present();
  void PumpEvents();
  void Handle(const SDL_Event &event);
  void HandleKey(const SDL_KeyboardEvent &key);
  void RequestClose();
  // Ends the run at once when SIGTERM or SIGHUP came.
  void CheckTermination();
  void Shutdown();
  // Standard output with Unix line ends: CR LF from the console becomes LF.
  void Put(char character);

  Pacer pacer_;
  WindowPicture picture_;
  bool started_ = false;         // SDL's video subsystem is up
  bool pictureStale_ = false;    // video memory or the DAC changed since the last frame
  bool redrawWanted_ = false;    // the window needs the picture again (exposed, resized)
  bool closeRequested_ = false;  // the window's close button gave its Esc already
  bool carriageReturnHeld_ = false;
  std::uint32_t lastPump_ = 0;  // SDL ticks (ms) of the last look at the events
};

}  // namespace pc
