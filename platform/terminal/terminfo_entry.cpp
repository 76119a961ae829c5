// The one file that sees term.h, which defines a macro for every capability
// name (columns, lines, tab, ...).
#include <algorithm>
#include <cstdint>
#include <string>

#include "terminal_facts.h"

// clang-format off
#include <term.h>
// clang-format on

namespace pc {

namespace {

std::string StringCapability(const char *name) {
  // tigetstr gives (char *)-1 for a name that is not a string capability.
  const char *value = tigetstr(const_cast<char *>(name));
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
    return {};
  }
  return value;
}

bool Flag(const char *name) { return tigetflag(const_cast<char *>(name)) > 0; }

// RGB is a flag in most entries, a number or a string in a few.
bool RgbCapability() {
  return Flag("RGB") || Flag("Tc") || tigetnum(const_cast<char *>("RGB")) > 0 ||
         !StringCapability("RGB").empty();
}

}  // namespace

TerminfoEntry ReadTerminfo(const char *term) {
  TerminfoEntry entry;
  if (term == nullptr || *term == '\0') {
    return entry;
  }
  TERMINAL *previous = cur_term;
  int error = 0;
  // The entry only: nothing is written, and fd -1 keeps it from asking the
  // terminal for its size.
  if (setupterm(term, -1, &error) != 0) {
    set_curterm(previous);
    return entry;
  }
  entry.Facts.Found = true;
  entry.Facts.Colours = std::max(0, tigetnum(const_cast<char *>("colors")));
  entry.Facts.Rgb = RgbCapability();
  entry.EnterAlternate = StringCapability("smcup");
  entry.LeaveAlternate = StringCapability("rmcup");
  entry.Facts.Alternate = !entry.EnterAlternate.empty() && !entry.LeaveAlternate.empty();
  entry.Facts.ErasesInColour = Flag("bce") && !StringCapability("ech").empty();
  const std::string toStatusLine = StringCapability("tsl");
  entry.Facts.Title = toStatusLine == "\x1b]0;" || toStatusLine == "\x1b]2;";
  TERMINAL *loaded = set_curterm(previous);
  del_curterm(loaded);
  return entry;
}

}  // namespace pc
