// Gathers what the terminal says about itself: the environment, its terminfo
// entry (through the tinfo library), tmux's view of its client and the
// locale's character set.
#pragma once

#include <string>

#include "terminal_capabilities.h"

namespace pc {

// The terminfo entry of term, and the alternate screen's sequences where it
// has one.
struct TerminfoEntry {
  TerminfoFacts Facts;
  std::string EnterAlternate;  // smcup
  std::string LeaveAlternate;  // rmcup
};
TerminfoEntry ReadTerminfo(const char *term);

// Asks the tmux server of this pane about the client it draws on; gives up
// after a short while.
TmuxFacts AskTmux(const char *pane);

// Whether the locale of the environment (LC_ALL, LC_CTYPE, LANG) has UTF-8
// as its character set. Leaves the program's locale as it was.
bool LocaleIsUtf8();

// The value of name in environment (as main's envp), or null.
const char *Variable(char **environment, const char *name);

// All of it.
TerminalFacts GatherTerminalFacts(char **environment, const TerminfoEntry &entry);

}  // namespace pc
