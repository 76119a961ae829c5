#include "window_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "display_failure.h"
#include "key_translation.h"
#include "machine/break_signal.h"
#include "picture/landscape_name.h"
#include "screenshot/screenshot.h"
#include "system/posix_support.h"
#include "system/visible_text.h"
#include "window_signals.h"
#include "x11_display.h"

namespace pc {

namespace {

constexpr KeyStroke EscapeKey{27, 0x01};
constexpr int WaitSliceMs = 100;  // how soon a waiting run notices a signal

// Drivers that start without a display and then show nothing, for ever.
bool ShowsNoWindow(const char *driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

[[noreturn]] void WindowLost(const std::string &reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "landform: %s\n", VisibleText(reason).c_str());
  std::exit(1);
}

// PrtSc: the picture as a PNG in the current directory, or a warning.
void TakeScreenshot(std::span<const std::uint8_t> video, std::span<const Rgb6, DacEntries> dac,
                    const std::optional<ClockReading> &landscape) {
  std::string error;
  const std::string path = SaveScreenshot(video, dac, landscape, ".", error);
  if (path.empty()) {
    std::fprintf(stderr, "landform: screenshot not saved: %s\n", VisibleText(error).c_str());
  } else {
    std::fprintf(stderr, "landform: screenshot saved as %s\n", VisibleText(path).c_str());
  }
}

}  // namespace

bool WindowScreen::Open(std::string &reason, bool &worthTelling) {
  const bool driverChosen = EnvironmentSet("SDL_VIDEODRIVER");
  if (!driverChosen && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (reason = DisplayCannotOpen(); !reason.empty()) {
    return false;
  }
  // Signals are ours (SIGINT is Ctrl-Break); only a real display will do, as
  // the offscreen and dummy drivers start fine and then show nothing.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!driverChosen) {
    // Only the drivers whose display is named: a Wayland attempt without one
    // prints its own complaint.
    std::string drivers = EnvironmentSet("DISPLAY") ? "x11" : "";
    if (EnvironmentSet("WAYLAND_DISPLAY")) {
      drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // A program that waits for a key may wait a long time: let the screen saver be.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Landform");
  // From the first request on: the server can go away while SDL sets up,
  // or stop answering while a signal asks the run to end.
  EndRunWhenDisplayIsLost();
  InstallWindowSignalHandlers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    RemoveWindowSignalHandlers();
    reason = DisplayOpenFailure(SDL_GetError());
    return false;
  }
  started_ = true;
  const char *driver = SDL_GetCurrentVideoDriver();
  if (ShowsNoWindow(driver)) {
    reason = std::string("the video driver '") + (driver != nullptr ? driver : "?") +
             "' shows no window";
    Shutdown();
    RemoveWindowSignalHandlers();
    return false;
  }
  // A display of too few colours: there is one, and the user may not know
  // why it is not used.
  if (reason = DisplayColoursUnusable(); !reason.empty()) {
    worthTelling = true;
    Shutdown();
    RemoveWindowSignalHandlers();
    return false;
  }
  // Keys are taken as keys; no text input method is wanted.
  SDL_StopTextInput();
  if (!picture_.Create(reason)) {
    Shutdown();
    RemoveWindowSignalHandlers();
    return false;
  }
  return true;
}

FramePace WindowScreen::Pace() const {
  return FramePace{fast_ ? FramePace::Kind::Fast : FramePace::Kind::Paced};
}

void WindowScreen::Present(const Frame &frame) {
  CheckTermination();
  video_ = frame.Video;
  dac_ = frame.Dac;
  if (frame.Landscape && frame.Landscape != landscape_) {
    landscape_ = frame.Landscape;
    picture_.SetTitle("Landform " + LandscapeName(*landscape_));
  }
  if (frame.ModeSet) {
    ModeSet(frame.Mode);
  }
  if (frame.Mode != GraphicsMode) {
    for (const ConsoleEvent &event : frame.Console) {
      Put(event.Character);  // text mode is the terminal
    }
    return;
  }
  picture_.Note(frame);
  // A mode set shows the new window at once.
  if (!frame.ModeSet) {
    PumpEvents();
  }
  ShowPicture();
}

void WindowScreen::ModeSet(std::uint8_t mode) {
  if (mode != GraphicsMode) {
    picture_.Destroy();  // text mode is the terminal
    return;
  }
  std::string reason;
  if (!picture_.Exists() && !picture_.Create(reason)) {
    Shutdown();
    WindowLost(reason);
  }
  picture_.NoteAll();
  picture_.Show();
}

void WindowScreen::TakeInput() {
  CheckTermination();
  PumpEvents();
}

void WindowScreen::WaitForInput() { Wait(-1); }

bool WindowScreen::WaitForInputUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() > 0) {
    Wait(static_cast<int>(left.count()));
  }
  return std::chrono::steady_clock::now() >= deadline;
}

void WindowScreen::Wait(int timeoutMs) {
  CheckTermination();
  PumpEvents();
  ShowPicture();  // a redraw the window asked for
  if (keys_.HasKey() || CtrlBreakSignalled()) {
    return;
  }
  // On X11 the wait ends only for input, a signal or its time: no CPU at all.
  if (SignalWakeFd() >= 0 && WaitForDisplayOrWake(picture_.Window(), SignalWakeFd(), timeoutMs)) {
    ClearSignalWakes();
    PumpEvents();
    return;
  }
  // Elsewhere SDL's wait, which our signal handlers do not end: it wakes
  // now and then to look at their flags.
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event,
                           timeoutMs < 0 ? WaitSliceMs : std::min(timeoutMs, WaitSliceMs)) != 0) {
    Handle(event);
    PumpEvents();
  }
}

void WindowScreen::ShowPicture() {
  if (picture_.Exists() && picture_.Pending() && !video_.empty()) {
    picture_.Present(video_, dac_.first<DacEntries>());
  }
}

void WindowScreen::PumpEvents() {
  if (!started_) {
    return;
  }
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    Handle(event);
  }
  if (WindowDestroyed()) {
    RequestClose();  // another client destroyed it: as if it was closed
  }
}

void WindowScreen::Handle(const SDL_Event &event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      HandleKey(event.key);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          RequestClose();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          picture_.NoteExposed();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          picture_.NoteAll();
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      RequestClose();
      break;
    case SDL_RENDER_TARGETS_RESET:
      picture_.NoteExposed();
      break;
    case SDL_RENDER_DEVICE_RESET: {
      std::string reason;
      if (!picture_.Rebuild(reason)) {
        Shutdown();
        WindowLost(reason);
      }
      picture_.NoteAll();
      break;
    }
    default:
      break;
  }
}

void WindowScreen::HandleKey(const SDL_KeyboardEvent &key) {
  const KeyMeaning meaning = TranslateKey(key.keysym.scancode, key.keysym.mod);
  switch (meaning.Action) {
    case KeyAction::Stroke:
      keys_.Press(meaning.Stroke);  // a full buffer drops it, as the BIOS did
      break;
    case KeyAction::CtrlBreak:
      keys_.PressCtrlBreak();
      break;
    case KeyAction::ToggleFullscreen:
      if (key.repeat == 0) {
        picture_.ToggleFullscreen();
      }
      break;
    case KeyAction::Screenshot:
      if (key.repeat == 0 && !video_.empty()) {
        TakeScreenshot(video_, dac_.first<DacEntries>(), landscape_);
      }
      break;
    case KeyAction::None:
      break;
  }
}

void WindowScreen::RequestClose() {
  // Closing the window ends the run as a key would; one Esc is enough.
  if (!closeRequested_) {
    closeRequested_ = true;
    keys_.Press(EscapeKey);
  }
}

void WindowScreen::CheckTermination() {
  if (const int signal = PendingTermination(); signal != 0) {
    Shutdown();
    EndBySignal(signal);
  }
}

void WindowScreen::Close(int code) {
  // Ctrl-Break in mode 13h writes its ^C onto the picture, which goes with
  // the window: the terminal shows it too, where the user now looks (only
  // the line end when Ctrl-C typed there has shown itself already).
  if (code == 255 && picture_.Exists()) {
    std::fputs(TerminalShowedInterrupt() ? "\n" : "^C\n", stdout);
    std::fflush(stdout);
    NoteBreakShown();
  }
  Shutdown();
}

void WindowScreen::Shutdown() {
  picture_.Destroy();
  // SDL's video ends by destroying the windows it still has: not one that
  // another client destroyed (see WindowPicture::Destroy).
  if (started_ && !WindowDestroyed()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }
  started_ = false;
  if (carriageReturnHeld_) {
    carriageReturnHeld_ = false;
    std::fputc('\r', stdout);
  }
  std::fflush(stdout);
}

void WindowScreen::Put(char character) {
  if (carriageReturnHeld_) {
    carriageReturnHeld_ = false;
    if (character != '\n') {
      std::fputc('\r', stdout);
    }
  }
  if (character == '\r') {
    carriageReturnHeld_ = true;
    return;
  }
  std::fputc(character, stdout);
}

void WindowScreen::WriteStandardOutput(const char *text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    Put(text[i]);
  }
  if (carriageReturnHeld_) {
    carriageReturnHeld_ = false;
    std::fputc('\r', stdout);
  }
  std::fflush(stdout);
}

void WindowScreen::Exit(int code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace pc
