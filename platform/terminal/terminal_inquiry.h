// Asks the terminal what it is (see terminal_answers.h) before the first
// picture: a round trip or two on the way the keys come, with one deadline
// for all of it, so that a terminal that answers nothing costs that long,
// once. Keys typed meanwhile are held for the run; answers are never keys.
#pragma once

#include <chrono>

#include "terminal_capabilities.h"
#include "terminal_keyboard.h"

namespace pc {

// How long the terminal may take to answer, in all: a round trip over a
// long link, twice, with room to spare.
inline constexpr auto AnswerDeadline = std::chrono::milliseconds(1000);

// Asks, writing to output and reading keyboard, and puts the answers into
// facts (the second round only where ColourQuestionsMatter). The terminal is
// raw. Allocates nothing. The status reports still owed when it gave up (0
// or 1: a round not answered by the deadline), which the end is to wait for.
int AskTerminal(TerminalKeyboard &keyboard, int output, TerminalFacts &facts);

}  // namespace pc
