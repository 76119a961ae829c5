/*
 * Stands in for a display and a keyboard: frames are dropped, and a wait for input is answered
 * with a keystroke pushed into the sink. Timed waits sleep in short slices and press nothing, so
 * the caller has to ask again until the deadline is reported. A signalled Ctrl-Break is only
 * looked at here, never cleared.
 */
#include "none_screen.h"

#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "machine/break_signal.h"
#include "system/posix_support.h"

namespace pc {

namespace {

constexpr KeyStroke EnterKey{13, 0x1C};
// How soon a pause notices a signal that came just before its sleep.
constexpr auto WaitSlice = std::chrono::milliseconds(100);

}  // namespace

NoneScreen::NoneScreen(KeySink &keys) : keys_(keys) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TakeOverSignal(SIGPIPE, ignore);
  TakeOverSignal(SIGXFSZ, ignore);
}

void NoneScreen::Present(const Frame & /*frame*/) {}

void NoneScreen::WaitForInput() {
  // With a break pending no Enter is pressed, so the two do not arrive together.
  if (!CtrlBreakSignalled()) {
    keys_.Press(EnterKey);
  }
}

// A deadline 250 ms away takes at least three calls, sleeping up to 100, 100 and 50 ms.
bool NoneScreen::WaitForInputUntil(std::chrono::steady_clock::time_point deadline) {
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline) {
    return true;
  }
  if (CtrlBreakSignalled()) {
    return false;
  }
  // A signal's handler ends the sleep early (nanosleep is never restarted).
  const auto slice = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::min<std::chrono::steady_clock::duration>(deadline - now, WaitSlice));
  const timespec wait{static_cast<time_t>(slice.count() / 1000000000),
                      static_cast<long>(slice.count() % 1000000000)};
  nanosleep(&wait, nullptr);
  return std::chrono::steady_clock::now() >= deadline;
}

void NoneScreen::WriteStandardOutput(const char *text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // Dropping each CR turns CR LF into a lone LF.
    if (text[i] != '\r') {
      std::fputc(text[i], stdout);
    }
  }
  std::fflush(stdout);
}

void NoneScreen::Exit(int code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace pc
