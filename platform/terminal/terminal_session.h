// Holds the terminal for the run: raw keyboard, bracketed pastes, the picture
// screen, and the restore that gives the terminal back on every way out (the
// end of the run, exit() from anywhere, and every signal whose default action
// ends the process: their handlers are terminal_signals.h's). The restore is
// async-signal-safe and keeps to the run's output deadline.
#pragma once

#include <string>

namespace pc {

// Saves the terminal's settings on input and switches it to raw keys: no
// echo, no line editing, Enter a carriage return, pastes bracketed (so that a
// paste is known and taken whole); the terminal's own keys keep their
// meaning: Ctrl-C is a signal (Ctrl-Break), Ctrl-Z suspends the run (the
// terminal given back until it is continued) and Ctrl-\ quits it. Output goes
// to output; shared when it is an open file that others use too (standard
// output): it is then made non-blocking for the run only. Installs the signal
// handlers and the restore at exit. False, with the reason, when the terminal
// cannot be set.
bool TakeTerminal(int input, int output, bool shared, std::string &reason);

// What enters the picture's screen (the alternate screen where the terminal
// has one, the cursor hidden, no line wrap) and what leaves it (colours
// reset, the cursor on a line of its own below the picture, the terminal's
// own screen back); either may change with the terminal's size.
void SetPictureSequences(const std::string &enter, const std::string &leave);
// Enters the picture's screen, for mode 13h.
void EnterPictureScreen();
// Back to the terminal's own screen, cursor shown. A frame partly written
// (output_deadline.h) is cancelled first.
void LeavePictureScreen();
// How many status requests sent are still unanswered, so that a restore from
// a signal (an end, a stop) first takes their answers in, while the keys are
// still raw. Those the reader of the terminal's input has decoded since the
// caller last took its answers are not counted.
void NoteAnswersOwed(int count);

// For the end of the run: the restore is to take in count answers still owed,
// waiting milliseconds at most.
void AwaitAnswersAtTheEnd(int count, int milliseconds);

// Gives the terminal back: leaves the picture screen, takes in the answers
// owed (after Ctrl-C, Ctrl-\ or Ctrl-Z, which flush the tty, up to the
// answer of one more question) through the one reader of the terminal's
// input (terminal_input.h), puts the keys it kept back into the terminal's
// input, where the system lets them, and restores the settings (TCSANOW:
// keys typed ahead stay for the shell). Later calls do nothing.
void GiveBackTerminal();

// The run was stopped and resumed (the terminal was given back meanwhile):
// everything must be drawn again.
bool TakeRedrawRequest();
// A suspend that did not stop the run (no job control) leaves the keys it
// read and could not put back kept in the reader, the run's to take first.

}  // namespace pc
