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

#include "colour_option.h"
#include "landscape_option.h"
#include "machine/pc_model.h"
#include "machine/short_of_memory.h"
#include "machine/slideshow.h"
#include "machine/time_scale.h"
#include "none/none_screen.h"
#include "save_option.h"
#include "screens.h"
#include "system/posix_support.h"
#include "system/visible_text.h"
#include "terminal/terminal_opening.h"

#ifndef LANDFORM_VERSION
#define LANDFORM_VERSION "0.0.0"
#endif

namespace pc {

namespace {

constexpr const char *Usage =
    "usage: landform [--fast] [--window | --terminal | --screen=none | --root |\n"
    "                --window-id ID] [--landscape HH:MM:SS.hh|FILE.png]\n"
    "                [--colour=WHEN] [--save FILE.png|DIR/|-] [--again SECONDS]\n"
    "       landform --help | --version\n";

constexpr const char *Help =
    "Grows a random fractal landscape on a 320 x 200, 256-colour screen, floods a\n"
    "sea, shades it as a relief map under a random light and waits for a key.\n"
    "\n"
    "  --fast           draw as fast as the machine goes\n"
    "  --window         show it in a window (needs an X11 or Wayland display)\n"
    "  --terminal       show it in this terminal\n"
    "  --screen=none    show nothing: grow it at full speed, for --save\n"
    "  --colour=auto|never|256|24bit  the terminal's colours (also --color=)\n"
    "  --landscape HH:MM:SS.hh|FILE.png  grow this landscape, or a screenshot's\n"
    "  --save FILE.png|DIR/|-  save the finished picture as PrtSc does: never over a\n"
    "                   file; in a directory under PrtSc's name; - standard output\n"
    "  --again SECONDS  a slideshow: then the next landscape grows, until a key\n"
    "  --root, --window-id ID  a screensaver: into the root or this X window\n"
    "  --help, --version  show this help or the version and exit\n"
    "\n"
    "Without --window, --terminal or --screen: a window where there is a display,\n"
    "else the terminal. Any key ends the wait, or cuts the drawing short; Ctrl+Pause\n"
    "(Ctrl-C in the terminal) breaks off with exit code 255. In the window Alt+Enter\n"
    "toggles full screen, PrtSc saves the picture. A landscape's name is the time of\n"
    "day it was started at (HH:MM:SS.hh), in the title and kept in its screenshot.\n";

std::unique_ptr<Screen> shown;
bool outputWasClosed = false;

// The screens the options can ask for, in the order their names are given
// when two exclude each other.
enum class ScreenChoice { Window, Terminal, None, Saver };

// A screensaver's pause when --again gives none.
constexpr auto SaverPause = std::chrono::seconds(10);
// The largest X resource id (29 bits).
constexpr unsigned long LargestWindowId = 0x1FFFFFFFUL;

// The run's final wait as the options make it: the slideshow's pause
// (--again), and the picture saved once it is finished (--save).
class LaunchedWait final : public Slideshow {
 public:
  LaunchedWait(std::optional<std::chrono::nanoseconds> pause, std::optional<SaveTarget> save)
      : Slideshow(pause), save_(std::move(save)) {}

  void Begun(std::span<const std::uint8_t> video, std::span<const Rgb6, DacEntries> dac,
             const std::optional<ClockReading> &landscape) override {
    std::string error;
    if (save_ && SavePicture(*save_, video, dac, landscape, error).empty()) {
      // Asked for and not done: the run ends here, saying why.
      shown->Close(1);
      std::fprintf(stderr, "landform: picture not saved: %s\n", VisibleText(error).c_str());
      shown->Exit(1);
    }
  }

 private:
  std::optional<SaveTarget> save_;
};

// An X window's id, in decimal or 0x hexadecimal; 0 when it is none.
unsigned long ParseWindowId(const char *text) {
  if (text == nullptr || *text == '\0' || *text == '-' || *text == '+') {
    return 0;
  }
  char *end = nullptr;
  errno = 0;
  const unsigned long id = std::strtoul(text, &end, 0);
  return *end == '\0' && errno == 0 && id <= LargestWindowId ? id : 0;
}

[[noreturn]] void RefuseOption(const std::string &message) {
  std::fprintf(stderr, "landform: %s\n", message.c_str());
  std::fputs(Usage, stderr);
  std::exit(2);
}

// The value of an option given as --name VALUE or --name=VALUE; null when
// argv[i] is not this option. Moves i past the value.
const char *OptionValue(int argc, char **argv, int &i, const char *name) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) != 0) {
    return nullptr;
  }
  if (argv[i][length] == '=') {
    return argv[i] + length + 1;
  }
  if (argv[i][length] != '\0') {
    return nullptr;
  }
  if (i + 1 >= argc) {
    RefuseOption(std::string(name) + " needs a value");
  }
  return argv[++i];
}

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

void StartPlatform(int argc, char **argv) {
  KeepStandardDescriptorsOpen();
  std::set_terminate(OnTerminate);
  ScreenOptions options;
  std::optional<ScreenChoice> screen;
  const char *screenAs = nullptr;  // the option that chose it, as given
  std::optional<ClockReading> landscape;
  std::optional<SaveTarget> save;
  std::optional<std::chrono::nanoseconds> pause;
  unsigned long saverWindow = 0;  // 0: the root window
  for (int i = 1; i < argc; ++i) {
    if (TakeLandscapeOption(argc, argv, i, landscape)) {
      continue;
    }
    const char *arg = argv[i];
    std::optional<ScreenChoice> chosen;
    if (std::strcmp(arg, "--fast") == 0) {
      options.Fast = true;
    } else if (std::strcmp(arg, "--window") == 0 || std::strcmp(arg, "--screen=window") == 0) {
      chosen = ScreenChoice::Window;
    } else if (std::strcmp(arg, "--terminal") == 0 || std::strcmp(arg, "--screen=terminal") == 0) {
      chosen = ScreenChoice::Terminal;
    } else if (std::strcmp(arg, "--screen=none") == 0) {
      chosen = ScreenChoice::None;
    } else if (std::strcmp(arg, "--root") == 0 || std::strcmp(arg, "-root") == 0) {
      chosen = ScreenChoice::Saver;  // xscreensaver's spelling too
    } else if (const char *id = arg[1] == '-' ? OptionValue(argc, argv, i, "--window-id")
                                              : OptionValue(argc, argv, i, "-window-id")) {
      saverWindow = ParseWindowId(id);
      if (saverWindow == 0) {
        RefuseOption("--window-id takes an X window's id, not '" + VisibleText(id) + "'");
      }
      chosen = ScreenChoice::Saver;
    } else if (std::strncmp(arg, "--screen=", 9) == 0) {
      RefuseOption("--screen takes window, terminal or none, not '" + VisibleText(arg + 9) + "'");
    } else if (const char *value = OptionValue(argc, argv, i, "--save")) {
      std::string message;
      save = ReadSaveOption(value, message);
      if (!save) {
        std::fprintf(stderr, "landform: %s\n", message.c_str());
        std::exit(2);
      }
    } else if (const char *seconds = OptionValue(argc, argv, i, "--again")) {
      pause = ParsePause(seconds);
      if (!pause) {
        RefuseOption("--again takes seconds from 0 to 86400, not '" + VisibleText(seconds) + "'");
      }
    } else if (std::strncmp(arg, "--colour=", 9) == 0 || std::strncmp(arg, "--color=", 8) == 0) {
      const char *value = std::strchr(arg, '=') + 1;
      if (!ParseColourOption(value, options.Colour)) {
        std::fprintf(stderr, "landform: --colour takes auto, never, 256 or 24bit, not '%s'\n",
                     VisibleText(value).c_str());
        std::fputs(Usage, stderr);
        std::exit(2);
      }
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintAndExit((std::string(Usage) + Help).c_str());
    } else if (std::strcmp(arg, "--version") == 0) {
      PrintAndExit("landform " LANDFORM_VERSION "\n");
    } else {
      std::fprintf(stderr, "landform: unknown option '%s'\n", VisibleText(arg).c_str());
      std::fputs(Usage, stderr);
      std::exit(2);
    }
    if (chosen && screen && *chosen != *screen) {
      const bool inOrder = *screen < *chosen;
      RefuseOption(std::string(inOrder ? screenAs : arg) + " and " + (inOrder ? arg : screenAs) +
                   " exclude each other");
    }
    if (chosen) {
      screen = chosen;
      screenAs = arg;
    }
  }
  // A screensaver's own window: where the screensaver hands it one.
  if (const char *handed = std::getenv("XSCREENSAVER_WINDOW");
      handed != nullptr && *handed != '\0' && saverWindow == 0 &&
      (!screen || screen == ScreenChoice::Saver)) {
    saverWindow = ParseWindowId(handed);
    if (saverWindow == 0) {
      RefuseOption("XSCREENSAVER_WINDOW is no X window's id: '" + VisibleText(handed) + "'");
    }
    screen = ScreenChoice::Saver;
  }
  if (screen == ScreenChoice::Saver && !pause) {
    pause = SaverPause;
  }
  if (save && save->Where != SaveTarget::Kind::Directory && pause) {
    RefuseOption("--again saves a picture of every landscape: give --save a directory");
  }
  if (save && save->Where == SaveTarget::Kind::StandardOutput && screen != ScreenChoice::None) {
    RefuseOption("--save - takes standard output, which the notice needs: add --screen=none");
  }

  if (std::string reason; !TakeTimeScaleFromEnvironment(reason)) {
    std::fprintf(stderr, "landform: %s\n", reason.c_str());
    std::exit(2);
  }

  WatchCtrlBreakFromTheStart();
  std::string windowReason;
  std::string terminalReason;
  bool worthTelling = false;
  if (screen == ScreenChoice::None) {
    shown = std::make_unique<NoneScreen>(MachineKeys());
  }
  if (screen == ScreenChoice::Saver) {
    shown = OpenSaverScreen(options, saverWindow, windowReason);
    if (!shown) {
      NoScreen(windowReason);
    }
  }
  if (!shown && screen != ScreenChoice::Terminal) {
    shown = OpenWindowScreen(options, MachineKeys(), windowReason, worthTelling);
    if (!shown && screen == ScreenChoice::Window) {
      NoScreen(windowReason);
    }
  }
  GiveBackWhenShortOfMemory(shown.get());
  if (!shown) {
    shown = OpenTerminalScreen(options, MachineKeys(), terminalReason);
    GiveBackWhenShortOfMemory(shown.get());
    if (!shown && screen == ScreenChoice::Terminal) {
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
  if (save || pause) {
    static LaunchedWait wait(pause, std::move(save));
    SetFinalWait(&wait);
  }
  // A Ctrl-Break that came while the screen was opened is kept for the run.
  const bool interrupted = CtrlBreakSignalled();
  Boot(*shown, landscape);
  if (interrupted) {
    SignalCtrlBreak();
  }
}

}  // namespace pc
