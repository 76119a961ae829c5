// Options, the choice of screen, and the machine's start.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "landscape_option.h"
#include "pc_model.h"
#include "posix_support.h"
#include "screens.h"
#include "time_scale.h"
#include "visible_text.h"

#ifndef LANDFORM_VERSION
#define LANDFORM_VERSION "0.0.0"
#endif

namespace pc {

namespace {

constexpr const char *Usage =
    "usage: landform [--fast] [--window | --terminal] [--landscape HH:MM:SS.hh|FILE.png]\n"
    "                [--colour=WHEN] [--help] [--version]\n";

constexpr const char *Help =
    "Grows a random fractal landscape on a 320 x 200, 256-colour screen, floods a sea,\n"
    "shades it as a relief map under a random light and waits for a key.\n"
    "\n"
    "Options:\n"
    "  --fast       draw as fast as the machine goes\n"
    "  --window     show it in a window (needs an X11 or Wayland display)\n"
    "  --terminal   show it in this terminal\n"
    "  --landscape HH:MM:SS.hh\n"
    "               grow the landscape of this name again\n"
    "  --landscape FILE.png\n"
    "               grow the landscape of this screenshot again\n"
    "  --colour=auto|never|256|24bit\n"
    "               the terminal's colours: as it is found to have them (auto,\n"
    "               the default; none where NO_COLOR is set), none at all, 256,\n"
    "               or 24-bit; also spelt --color=\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Without --window or --terminal a window is used where there is a display,\n"
    "else the terminal.\n"
    "\n"
    "Keys: any key ends the wait, or cuts the drawing short; Ctrl+Pause (or Ctrl-C\n"
    "in the terminal) breaks off the run with exit code 255. In the window,\n"
    "Alt+Enter toggles full screen and PrtSc (or Shift+PrtSc, Ctrl+PrtSc) saves\n"
    "a PNG screenshot.\n"
    "\n"
    "Every landscape has a name, the time of day it was started at to the\n"
    "hundredth of a second (HH:MM:SS.hh): the window's title and the terminal's\n"
    "show it, and a screenshot keeps it in its file name and its PNG text.\n"
    "Give the name, or the screenshot, to --landscape to grow it again.\n";

std::unique_ptr<Screen> shown;
bool outputWasClosed = false;

// A descriptor 0, 1 or 2 closed by whoever started us would be taken by the
// next file or socket opened (the X connection, say), and text meant for the
// user would go into it: put /dev/null there first.
void KeepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    if (fd == STDOUT_FILENO) {
      outputWasClosed = true;
    }
    const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened == -1) {
      _exit(1);  // nothing can be said anywhere
    }
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// --help and --version: the text, or a message when it cannot be written
// (a full disk, a closed pipe).
[[noreturn]] void PrintAndExit(const char *text) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is an error to report, not a death
  errno = 0;
  if (outputWasClosed || std::fputs(text, stdout) == EOF || std::fflush(stdout) != 0) {
    const int error = outputWasClosed ? EBADF : errno;
    std::fprintf(stderr, "landform: cannot write to standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    std::_Exit(1);
  }
  std::exit(0);
}

void OnEarlyInterrupt(int signal) {
  static_cast<void>(signal);
  SignalCtrlBreak();
}

// Ctrl-Break is watched from the start, before a screen takes the signals
// over; a SIGINT ignored by whoever started us stays ignored.
void WatchCtrlBreakFromTheStart() {
  struct sigaction action {};
  action.sa_handler = OnEarlyInterrupt;
  sigemptyset(&action.sa_mask);
  TakeOverSignal(SIGINT, action);
}

[[noreturn]] void NoScreen(const std::string &reason) {
  std::fprintf(stderr, "landform: no screen to draw on: %s\n", VisibleText(reason).c_str());
  std::exit(1);
}

// A throw that cannot get memory even for itself ends in std::terminate, with
// no exception: as short of memory as a std::bad_alloc is.
[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr current = std::current_exception(); current != nullptr) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc &) {
      EndShortOfMemory();
    } catch (...) {
    }
    std::abort();
  }
  EndShortOfMemory();
}

}  // namespace

void EndShortOfMemory() {
  constexpr int HeapOverflow = 203;
  if (shown) {
    shown->Close(HeapOverflow);
  }
  constexpr char Message[] = "landform: out of memory\n";
  // Nothing more can be done should the message not go out.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Message, sizeof Message - 1);
  _exit(HeapOverflow);
}

void StartPlatform(int argc, char **argv) {
  KeepStandardDescriptorsOpen();
  std::set_terminate(OnTerminate);
  ScreenOptions options;
  bool wantWindow = false;
  bool wantTerminal = false;
  std::optional<ClockReading> landscape;
  for (int i = 1; i < argc; ++i) {
    if (TakeLandscapeOption(argc, argv, i, landscape)) {
      continue;
    }
    const char *arg = argv[i];
    if (std::strcmp(arg, "--fast") == 0) {
      options.Fast = true;
    } else if (std::strcmp(arg, "--window") == 0) {
      wantWindow = true;
    } else if (std::strcmp(arg, "--terminal") == 0) {
      wantTerminal = true;
    } else if (std::strncmp(arg, "--colour=", 9) == 0 || std::strncmp(arg, "--color=", 8) == 0) {
      const char *value = std::strchr(arg, '=') + 1;
      if (!ParseColourOption(value, options.Colour)) {
        std::fprintf(stderr, "landform: --colour takes auto, never, 256 or 24bit, not '%s'\n",
                     VisibleText(value).c_str());
        std::fputs(Usage, stderr);
        std::exit(2);
      }
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintAndExit((std::string(Usage) + "\n" + Help).c_str());
    } else if (std::strcmp(arg, "--version") == 0) {
      PrintAndExit("landform " LANDFORM_VERSION "\n");
    } else {
      std::fprintf(stderr, "landform: unknown option '%s'\n", VisibleText(arg).c_str());
      std::fputs(Usage, stderr);
      std::exit(2);
    }
  }
  if (wantWindow && wantTerminal) {
    std::fputs("landform: --window and --terminal exclude each other\n", stderr);
    std::fputs(Usage, stderr);
    std::exit(2);
  }

  if (std::string reason; !TakeTimeScaleFromEnvironment(reason)) {
    std::fprintf(stderr, "landform: %s\n", reason.c_str());
    std::exit(2);
  }

  WatchCtrlBreakFromTheStart();
  std::string windowReason;
  std::string terminalReason;
  bool worthTelling = false;
  if (!wantTerminal) {
    shown = OpenWindowScreen(options, MachineKeys(), windowReason, worthTelling);
    if (!shown && wantWindow) {
      NoScreen(windowReason);
    }
  }
  if (!shown) {
    shown = OpenTerminalScreen(options, MachineKeys(), terminalReason);
    if (!shown && wantTerminal) {
      NoScreen(terminalReason);
    }
    if (shown && worthTelling) {
      std::fprintf(stderr, "landform: %s; drawing in the terminal\n",
                   VisibleText(windowReason).c_str());
    }
  }
  if (!shown) {
    NoScreen(windowReason + "; " + terminalReason);
  }
  // A Ctrl-Break that came while the screen was opened is kept for the run.
  const bool interrupted = CtrlBreakSignalled();
  Boot(*shown, landscape);
  if (interrupted) {
    SignalCtrlBreak();
  }
}

}  // namespace pc
