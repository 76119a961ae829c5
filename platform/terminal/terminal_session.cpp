#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "machine/break_signal.h"
#include "machine/time_scale.h"
#include "system/posix_support.h"
#include "terminal_input.h"
#include "terminal_output.h"

namespace pc {

namespace {

// Everything here is read by signal handlers.
int inputFd = -1;
int outputFd = -1;
termios savedSettings{};
termios rawSettings{};
int savedOutputFlags = 0;
volatile sig_atomic_t sharedOutput = 0;   // output is a file others use too
volatile sig_atomic_t outputShared = 0;   // so made non-blocking for the run, now
volatile sig_atomic_t terminalTaken = 0;  // the raw settings are in force
volatile sig_atomic_t pastesBracketed = 0;
volatile sig_atomic_t pictureWanted = 0;  // the run is in mode 13h
volatile sig_atomic_t pictureShown = 0;   // the alternate screen is on
volatile sig_atomic_t frameOpen = 0;
volatile sig_atomic_t givenBack = 0;
volatile sig_atomic_t releasing = 0;      // a restore is under way
volatile sig_atomic_t handlerEnding = 0;  // a signal handler is ending the run
volatile sig_atomic_t resizeRequested = 0;
volatile sig_atomic_t redrawRequested = 0;
// The continue of a stop of our own, which the stop's handler resumes from:
// the continue's handler, run after it, has nothing more to do.
volatile sig_atomic_t ownStopContinued = 0;

// The sequences that enter and leave the picture's screen, made for the
// terminal and its size (SetPictureSequences), read by the handlers.
struct Sequence {
  char Text[1024];
  std::size_t Length;
};
Sequence enterPicture{};
Sequence leavePicture{};
// CAN ends a control sequence cut off in the middle; ST ends a cut-off image.
constexpr char CancelFrame[] = "\x18\x1b\\\x1b[?2026l";
constexpr char BracketPastes[] = "\x1b[?2004h";
constexpr char PlainPastes[] = "\x1b[?2004l";

// How long a signal handler waits for the terminal, in all.
constexpr int HandlerMilliseconds = 500;
// How long the next restore waits for the answers owed, in all; below 0, a
// signal handler's wait.
volatile sig_atomic_t answerWaitMilliseconds = -1;
// How long the run may take to end after Ctrl-Break, in all.
constexpr int BreakMilliseconds = 1500;

// The signals whose handlers change the terminal or its state: held back in
// every handler. A signal that ends the run is held back in none: it may come
// while a handler waits for the terminal, and ends the run then.
constexpr int StateSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Every signal whose default action ends the process, but SIGINT (Ctrl-Break)
// and the two that cannot be caught; the real-time ones are added at run time.
constexpr int FixedFatalSignals[] = {SIGHUP,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,
                                     SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,
                                     SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                     SIGIO,   SIGPWR,    SIGSYS};
constexpr std::size_t MostFatalSignals = std::size(FixedFatalSignals) + 64;

struct FatalSet {
  std::array<int, MostFatalSignals> Numbers{};
  int Count = 0;
};

const FatalSet &Fatal() {
  static const FatalSet set = [] {
    FatalSet made;
    for (const int number : FixedFatalSignals) {
      made.Numbers[static_cast<std::size_t>(made.Count++)] = number;
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
      made.Numbers[static_cast<std::size_t>(made.Count++)] = number;
    }
    return made;
  }();
  return set;
}

void AddAll(sigset_t &set, bool fatalToo) {
  for (const int number : StateSignals) {
    sigaddset(&set, number);
  }
  if (fatalToo) {
    sigaddset(&set, SIGINT);
    const FatalSet &fatal = Fatal();
    for (int i = 0; i < fatal.Count; ++i) {
      sigaddset(&set, fatal.Numbers[static_cast<std::size_t>(i)]);
    }
  }
}

// Holds back every handled signal while it lives, so that a handler never
// sees a sequence or a flag half changed. Never held while waiting for the
// terminal: a signal must be able to end the run then.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    AddAll(set, true);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

 private:
  sigset_t saved_;
};

// Async-signal-safe.
template <std::size_t N>
void WriteText(const char (&text)[N]) {
  if (outputFd >= 0) {
    WriteWithinDeadline(outputFd, text, N - 1);
  }
}

void WriteSequence(const Sequence &sequence) {
  if (outputFd >= 0) {
    WriteWithinDeadline(outputFd, sequence.Text, sequence.Length);
  }
}

void Store(Sequence &sequence, const std::string &text) {
  sequence.Length = std::min(text.size(), sizeof sequence.Text);
  std::memcpy(sequence.Text, text.data(), sequence.Length);
}

// Ends a frame cut off mid-way and leaves the picture's screen. Async-signal-safe.
void EndPictureOutput() {
  if (frameOpen != 0) {
    WriteText(CancelFrame);
    frameOpen = 0;
  }
  if (pictureShown != 0) {
    WriteSequence(leavePicture);
    pictureShown = 0;
  }
}

// Reads the answers still owed while the keys are still raw: once the
// terminal is given back, an answer that comes is echoed and left for the
// shell as typed text. Through the one reader of the terminal's input, which
// keeps the keys typed meanwhile; within the run's output deadline, and
// answerWaitMilliseconds at most. Async-signal-safe.
void AwaitOwedAnswers() {
  const int wait =
      answerWaitMilliseconds < 0 ? ScaledMilliseconds(HandlerMilliseconds) : answerWaitMilliseconds;
  terminal_input::AwaitOwedAnswers(outputFd, wait);
  answerWaitMilliseconds = -1;
}

// Everything the run changed on the terminal, undone; each part once, so
// that a restore cut short by a signal can be done again by its handler.
// Async-signal-safe.
void ReleaseTerminal() {
  const int savedErrno = errno;
  if (releasing != 0) {
    frameOpen = 1;  // the restore it cut short may have stopped inside a sequence
  }
  releasing = 1;
  EndPictureOutput();
  if (pastesBracketed != 0) {
    WriteText(PlainPastes);
    pastesBracketed = 0;
  }
  if (terminalTaken != 0) {
    // The keys kept go back while the keys are raw, so that each byte goes
    // back as it came.
    AwaitOwedAnswers();
    terminal_input::GiveBackKept();
    tcsetattr(inputFd, TCSANOW, &savedSettings);
    terminalTaken = 0;
  }
  if (outputShared != 0) {
    fcntl(outputFd, F_SETFL, savedOutputFlags);
    outputShared = 0;
  }
  releasing = 0;
  errno = savedErrno;
}

// The run's changes, made again after a stop. Async-signal-safe.
void ResumeTerminal() {
  const int savedErrno = errno;
  if (givenBack == 0) {
    // Whoever ran meanwhile may have set the terminal their way.
    tcsetattr(inputFd, TCSANOW, &rawSettings);
    terminalTaken = 1;
    if (sharedOutput != 0 && outputShared == 0) {
      outputShared = fcntl(outputFd, F_SETFL, savedOutputFlags | O_NONBLOCK) == 0 ? 1 : 0;
    }
    pastesBracketed = 1;
    WriteText(BracketPastes);
    if (pictureWanted != 0 && pictureShown == 0) {
      pictureShown = 1;
      WriteSequence(enterPicture);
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

// The last thing the run does: give the terminal back and end by the same
// signal. The first such signal waits a little for the terminal; one that
// comes while that is under way (or after Ctrl-Break began the end) ends the
// run at once, the terminal restored as far as it goes without waiting.
[[noreturn]] void EndOnSignal(int number) {
  if (handlerEnding != 0 || Ending()) {
    GiveUpOutput();
  } else {
    BeginEnding(ScaledMilliseconds(HandlerMilliseconds));
  }
  handlerEnding = 1;
  givenBack = 1;
  ReleaseTerminal();
  EndBySignal(number);
}

// Ctrl-C, Ctrl-\ and Ctrl-Z flush the tty (unless NOFLSH): what was on its
// way both ways, answers and questions alike, may be gone.
void NoteFlush(int number) {
  if ((number == SIGINT || number == SIGQUIT || number == SIGTSTP) &&
      (rawSettings.c_lflag & NOFLSH) == 0) {
    terminal_input::NoteInputFlushed();
  }
}

void OnFatal(int number, siginfo_t *info, void * /*context*/) {
  // Our own write into a pipe nobody reads any more: the write fails, and
  // that is dealt with where it was made.
  if (number == SIGPIPE && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    return;
  }
  NoteFlush(number);
  EndOnSignal(number);
}

void OnInterrupt(int number) {
  NoteFlush(number);
  if (Ending()) {
    EndOnSignal(number);  // a second Ctrl-C: no more waiting
  }
  SignalCtrlBreak();
  BeginEnding(ScaledMilliseconds(BreakMilliseconds));
}

void OnResize(int /*number*/) { resizeRequested = 1; }

// Stops the process as SIGTSTP's own action would, so that the shell sees a
// stopped job (status 148); returns once it is continued. False when it was
// not stopped: where there is no job control (a process group that no shell
// looks after), the system drops the stop.
bool StopAsTheTerminalAsked() {
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);  // held back while this handler runs: let it through now
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // The continue, held back while this handler runs, is pending after a stop.
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void InstallStop();

void OnStop(int number) {
  const int savedErrno = errno;
  NoteFlush(number);
  ReleaseTerminal();
  ownStopContinued = 1;
  if (StopAsTheTerminalAsked()) {
    // The keys that could not be put back were the shell's.
    terminal_input::DropKept();
  } else {
    // Not stopped: those still kept are the run's, to be taken first.
    ownStopContinued = 0;
  }
  InstallStop();
  ResumeTerminal();
  errno = savedErrno;
}

void OnContinue(int /*number*/) {
  // Otherwise a second redraw would follow the first, the picture sent again.
  if (ownStopContinued != 0) {
    ownStopContinued = 0;
    return;
  }
  ResumeTerminal();
}

void AtExit() { FinalRelease(); }

struct sigaction Action(void (*handler)(int), bool holdFatal) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  AddAll(action.sa_mask, holdFatal);
  return action;
}

void InstallStop() {
  struct sigaction action = Action(OnStop, false);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

void BlockHandled(bool block) {
  sigset_t set;
  sigemptyset(&set);
  AddAll(set, true);
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

int FatalSignalCount() { return Fatal().Count; }

int FatalSignal(int index) { return Fatal().Numbers[static_cast<std::size_t>(index)]; }

bool TakeTerminal(int input, int output, bool shared, std::string &reason) {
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

  inputFd = input;
  outputFd = output;
  // The one reader of the terminal's input reads this one (the keyboard made
  // for it has it already).
  if (terminal_input::Fd() != input) {
    terminal_input::Attach(input);
  }
  BlockHandled(true);
  if (tcsetattr(input, TCSANOW, &rawSettings) != 0) {
    reason = std::string("cannot set the terminal's settings: ") + std::strerror(errno);
    BlockHandled(false);
    return false;
  }
  terminalTaken = 1;
  givenBack = 0;  // a hold of its own, even after an earlier one was given back
  savedOutputFlags = shared ? fcntl(output, F_GETFL) : -1;
  if (savedOutputFlags >= 0) {
    // Never a blocking write: a terminal that stops reading must not hold
    // the run. Given back as it was on every way out.
    sharedOutput = 1;
    outputShared = fcntl(output, F_SETFL, savedOutputFlags | O_NONBLOCK) == 0 ? 1 : 0;
  }
  std::atexit(AtExit);
  TakeOverSignal(SIGINT, Action(OnInterrupt, false));
  // Fatal signals are not held back in their handler: a second one may cut
  // the first's wait short.
  struct sigaction fatal = Action(nullptr, false);
  fatal.sa_sigaction = OnFatal;
  fatal.sa_flags = SA_SIGINFO;
  for (int i = 0; i < FatalSignalCount(); ++i) {
    TakeOverSignal(FatalSignal(i), fatal);
  }
  TakeOverSignal(SIGWINCH, Action(OnResize, true));
  TakeOverSignal(SIGTSTP, Action(OnStop, false));
  TakeOverSignal(SIGCONT, Action(OnContinue, false));
  BlockHandled(false);
  pastesBracketed = 1;
  WriteText(BracketPastes);
  return true;
}

void SetPictureSequences(const std::string &enter, const std::string &leave) {
  SignalsHeld held;
  Store(enterPicture, enter);
  Store(leavePicture, leave);
}

void EnterPictureScreen() {
  {
    SignalsHeld held;
    pictureWanted = 1;
    if (givenBack != 0 || pictureShown != 0) {
      return;
    }
    pictureShown = 1;
  }
  WriteSequence(enterPicture);
}

void LeavePictureScreen() {
  {
    SignalsHeld held;
    pictureWanted = 0;
  }
  EndPictureOutput();
}

void NoteFrameOpen(bool open) { frameOpen = open ? 1 : 0; }

void NoteAnswersOwed(int count) { terminal_input::NoteStatusOwed(count); }

void AwaitAnswersAtTheEnd(int count, int milliseconds) {
  SignalsHeld held;
  terminal_input::NoteStatusOwed(count);
  answerWaitMilliseconds = milliseconds;
}

void GiveBackTerminal() { FinalRelease(); }

void EndAsHungUp() { EndOnSignal(SIGHUP); }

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
