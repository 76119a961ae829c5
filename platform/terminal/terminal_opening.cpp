// Opening the terminal screen: whether standard input and output are a
// terminal that can show the picture, which output it gets, and the file of
// its own that frames are written to.
#include "terminal_opening.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "machine/short_of_memory.h"
#include "terminal_capabilities.h"
#include "terminal_facts.h"
#include "terminal_screen.h"
#include "terminal_session.h"

namespace pc {

namespace {

// Memory a run on the terminal needs, at the least, beyond what the program
// has when it starts (about 1.5 MB at 160 x 50 cells), with some to spare.
constexpr std::size_t RoomToRun = std::size_t{2} << 20;

// An open file of our own on the terminal of standard output, non-blocking,
// so that the flag changes nothing for the shell that shares standard output:
// by the terminal's name, else by the process's own descriptor (where the
// name cannot be found); standard output itself when neither opens.
int OpenOwnOutput() {
  constexpr int Flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int output = -1;
  if (const char *name = ttyname(STDOUT_FILENO); name != nullptr) {
    output = open(name, Flags);
  }
  if (output < 0) {
    output = open("/proc/self/fd/1", Flags);
  }
  if (output >= 0 && isatty(output) == 0) {
    close(output);
    output = -1;
  }
  return output >= 0 ? output : STDOUT_FILENO;
}

}  // namespace

std::unique_ptr<Screen> OpenTerminalScreen(const ScreenOptions &options, KeySink &keys,
                                           std::string &reason) {
  const bool inputIsTerminal = isatty(STDIN_FILENO) != 0;
  const bool outputIsTerminal = isatty(STDOUT_FILENO) != 0;
  if (!inputIsTerminal || !outputIsTerminal) {
    reason = !inputIsTerminal && !outputIsTerminal ? "standard input and output are not a terminal"
             : !inputIsTerminal                    ? "standard input is not a terminal"
                                                   : "standard output is not a terminal";
    return nullptr;
  }
  const char *term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    reason = "TERM is not set, so the terminal's kind is unknown";
    return nullptr;
  }
  if (std::strcmp(term, "dumb") == 0) {
    reason = "the terminal is dumb (TERM=dumb) and cannot show a picture";
    return nullptr;
  }
  // The libraries that read the terminal's description and the locale's
  // crash when short of memory, rather than fail: a process that cannot
  // have what the run needs ends here, with the program's own message.
  void *room = std::malloc(RoomToRun);
  if (room == nullptr) {
    EndShortOfMemory();  // not a throw: that too needs memory
  }
  std::free(room);
  const TerminfoEntry terminfo = ReadTerminfo(term);
  TerminalFacts facts = GatherTerminalFacts(environ, terminfo);
  facts.Colour = options.Colour;
  const TerminalChoice choice = ChooseTerminalOutput(facts);

  const int output = OpenOwnOutput();
  // Made before the terminal is taken: once it is, nothing more is allocated
  // before the screen is the one shown, which gives it back on every way out.
  auto screen = std::make_unique<TerminalScreen>(options, keys, STDIN_FILENO, output, choice,
                                                 terminfo, nullptr);
  if (!TakeTerminal(STDIN_FILENO, output, output == STDOUT_FILENO, reason)) {
    return nullptr;
  }
  try {
    screen->Ask(facts);
  } catch (const std::bad_alloc &) {
    screen.reset();  // gives the terminal back
    EndShortOfMemory();
  }
  return screen;
}

}  // namespace pc
