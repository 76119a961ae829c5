#include "terminal_session.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc_model.h"
#include "posix_support.h"

namespace pc {

namespace {

// Everything here is read by signal handlers.
int inputFd = -1;
int outputFd = -1;
termios savedSettings{};
termios rawSettings{};
volatile sig_atomic_t terminalTaken = 0;  // the raw settings are in force
volatile sig_atomic_t pictureWanted = 0;  // the run is in mode 13h
volatile sig_atomic_t pictureShown = 0;   // the alternate screen is on
volatile sig_atomic_t frameOpen = 0;
volatile sig_atomic_t givenBack = 0;
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t redrawRequested = 0;

constexpr char EnterPicture[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
// CAN ends a control sequence cut off in the middle; ST ends a cut-off image.
constexpr char CancelFrame[] = "\x18\x1b\\\x1b[?2026l";
constexpr char LeavePicture[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// The signals whose handlers touch the terminal.
constexpr int HandledSignals[] = {SIGINT,  SIGTERM,  SIGHUP,  SIGQUIT,
                                  SIGABRT, SIGWINCH, SIGTSTP, SIGCONT};

// Holds back the handled signals while it lives, so that a handler never
// sees the screen state half changed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : HandledSignals) {
      sigaddset(&set, number);
    }
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

 private:
  sigset_t saved_;
};

// A terminal that takes nothing for this long gets no more.
constexpr int StallMilliseconds = 4000;

// Async-signal-safe.
template <std::size_t N>
void WriteText(const char (&text)[N]) {
  if (outputFd >= 0) {
    WriteAll(outputFd, text, N - 1, StallMilliseconds);
  }
}

// Ends a frame cut off mid-way and leaves the picture's screen. Async-signal-safe.
void EndPictureOutput() {
  if (frameOpen != 0) {
    WriteText(CancelFrame);
    frameOpen = 0;
  }
  if (pictureShown != 0) {
    WriteText(LeavePicture);
    pictureShown = 0;
  }
}

// Async-signal-safe.
void ReleaseTerminal() {
  const int savedErrno = errno;
  EndPictureOutput();
  if (terminalTaken != 0) {
    tcsetattr(inputFd, TCSANOW, &savedSettings);
    terminalTaken = 0;
  }
  errno = savedErrno;
}

// Async-signal-safe.
void ResumeTerminal() {
  const int savedErrno = errno;
  if (givenBack == 0) {
    // Whoever ran meanwhile may have set the terminal their way.
    tcsetattr(inputFd, TCSANOW, &rawSettings);
    terminalTaken = 1;
    if (pictureWanted != 0 && pictureShown == 0) {
      pictureShown = 1;
      WriteText(EnterPicture);
    }
    redrawRequested = 1;
  }
  errno = savedErrno;
}

void FinalRelease() {
  if (givenBack != 0) {
    return;
  }
  givenBack = 1;
  ReleaseTerminal();
}

void OnInterrupt(int /*number*/) { SignalCtrlBreak(); }

void OnFatal(int number) {
  FinalRelease();
  EndBySignal(number);
}

void OnResize(int /*number*/) { resizeRequested = 1; }

void OnStop(int /*number*/) {
  if (givenBack != 0) {
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    return;
  }
  ReleaseTerminal();
  raise(SIGSTOP);  // cannot be held back: stops here until SIGCONT
  ResumeTerminal();
}

void OnContinue(int /*number*/) { ResumeTerminal(); }

void AtExit() { FinalRelease(); }

// A signal ignored at start stays ignored.
void Install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int other : HandledSignals) {
    sigaddset(&action.sa_mask, other);
  }
  TakeOverSignal(number, action);
}

void BlockHandled(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : HandledSignals) {
    sigaddset(&set, number);
  }
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

bool TakeTerminal(int input, int output, std::string &reason) {
  if (tcgetattr(input, &savedSettings) != 0) {
    reason = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  rawSettings = savedSettings;
  rawSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  rawSettings.c_lflag |= ISIG;
  rawSettings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;
  rawSettings.c_cc[VSUSP] = _POSIX_VDISABLE;

  inputFd = input;
  outputFd = output;
  BlockHandled(true);
  if (tcsetattr(input, TCSANOW, &rawSettings) != 0) {
    reason = std::string("cannot set the terminal's settings: ") + std::strerror(errno);
    BlockHandled(false);
    return false;
  }
  terminalTaken = 1;
  std::atexit(AtExit);
  Install(SIGINT, OnInterrupt);
  for (const int number : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    Install(number, OnFatal);
  }
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  BlockHandled(false);
  return true;
}

void EnterPictureScreen() {
  SignalsHeld held;
  if (givenBack != 0 || pictureShown != 0) {
    pictureWanted = 1;
    return;
  }
  pictureWanted = 1;
  pictureShown = 1;
  WriteText(EnterPicture);
}

void LeavePictureScreen() {
  SignalsHeld held;
  pictureWanted = 0;
  EndPictureOutput();
}

void NoteFrameOpen(bool open) { frameOpen = open ? 1 : 0; }

void GiveBackTerminal() {
  SignalsHeld held;
  FinalRelease();
}

bool TakeResizeRequest() {
  if (resizeRequested == 0) {
    return false;
  }
  resizeRequested = 0;
  return true;
}

bool TakeRedrawRequest() {
  if (redrawRequested == 0) {
    return false;
  }
  redrawRequested = 0;
  return true;
}

}  // namespace pc
