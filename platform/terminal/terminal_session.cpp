#include "terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "machine/time_scale.h"
#include "output_deadline.h"
#include "terminal_input.h"
#include "terminal_signals.h"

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
volatile sig_atomic_t givenBack = 0;
volatile sig_atomic_t releasing = 0;  // a restore is under way
volatile sig_atomic_t redrawRequested = 0;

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

// How long the next restore waits for the answers owed, in all; below 0, a
// signal handler's wait.
volatile sig_atomic_t answerWaitMilliseconds = -1;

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
  if (FrameOpen()) {
    WriteText(CancelFrame);
    NoteFrameOpen(false);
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
    NoteFrameOpen(true);  // the restore it cut short may have stopped inside a sequence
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

// For the end on a signal: the terminal given back for good, even where a
// restore that the signal cut short was under way. Async-signal-safe.
void ReleaseForGood() {
  givenBack = 1;
  ReleaseTerminal();
}

void AtExit() { FinalRelease(); }

}  // namespace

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
  BlockTerminalSignals(true);
  if (tcsetattr(input, TCSANOW, &rawSettings) != 0) {
    reason = std::string("cannot set the terminal's settings: ") + std::strerror(errno);
    BlockTerminalSignals(false);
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
  InstallTerminalSignals(TerminalRestore{ReleaseTerminal, ResumeTerminal, ReleaseForGood},
                         (rawSettings.c_lflag & NOFLSH) == 0);
  BlockTerminalSignals(false);
  pastesBracketed = 1;
  WriteText(BracketPastes);
  return true;
}

void SetPictureSequences(const std::string &enter, const std::string &leave) {
  TerminalSignalsHeld held;
  Store(enterPicture, enter);
  Store(leavePicture, leave);
}

void EnterPictureScreen() {
  {
    TerminalSignalsHeld held;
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
    TerminalSignalsHeld held;
    pictureWanted = 0;
  }
  EndPictureOutput();
}

void NoteAnswersOwed(int count) { terminal_input::NoteStatusOwed(count); }

void AwaitAnswersAtTheEnd(int count, int milliseconds) {
  TerminalSignalsHeld held;
  terminal_input::NoteStatusOwed(count);
  answerWaitMilliseconds = milliseconds;
}

void GiveBackTerminal() { FinalRelease(); }

bool TakeRedrawRequest() {
  if (redrawRequested == 0) {
    return false;
  }
  redrawRequested = 0;
  return true;
}

}  // namespace pc
