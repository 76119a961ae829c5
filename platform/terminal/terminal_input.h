// The one reader of the terminal's input. Every byte the program reads from
// the terminal, at any moment (the questions, the run, the end's wait for
// answers still owed, a suspend, a signal handler's wait), is read here, one
// at a time, and goes through the one key decoder (key_decoder.h), which
// tells the terminal's own answers and strings from keys. A key is either
// handed to the run (the keyboard's one key), or kept, as the bytes it came
// in, in the order typed: while the terminal is asked and no key is wanted
// yet, and while the end waits for answers. The keys kept are the run's
// first (a paste during the questions is its one key), or, at the end, given
// back into the terminal's input for the shell, ahead of nothing: all that
// is waiting is read first. Nothing the terminal sends of its own is ever
// kept or given back.
//
// Its state is static and it allocates nothing, so that signal handlers read
// through it too (async-signal-safe). Each byte read, and each change to
// what is kept, holds the signals back while it lasts, so that a handler
// never finds the decoder or the keys kept half changed; a wait for input
// never does, so that a signal can always end the run then.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "machine/pc_keyboard.h"

namespace pc {

struct TerminalAnswers;

namespace terminal_input {

// The keys kept, whole, are at most this many bytes: what a terminal's input
// queue takes when they are given back (the kernel's line discipline holds
// 4096 bytes, less one). The first key that does not fit is kept as a
// keystroke alone (the run may take it as its key) and nothing typed after
// it is: what is given back is all that was typed up to some key, in order,
// never with a gap.
inline constexpr std::size_t MostKeptBytes = 4095;
// How long an item may pause before it is decided on as it stands (a lone
// Esc is Esc, a string cut off is the terminal's): a short one, and one
// already past LongItem bytes (a paste, a long answer), whose link may be
// slower.
inline constexpr int ItemPauseMilliseconds = 50;
inline constexpr int LongItemPauseMilliseconds = 100;
inline constexpr std::size_t LongItem = 64;

// A fresh reader on fd: nothing kept, nothing decoded, nothing owed.
void Attach(int fd);
[[nodiscard]] int Fd();
// The terminal has closed or failed (a read found its end, or an error): no
// key will ever come.
[[nodiscard]] bool Gone();

// What one step of reading came to.
enum class Step {
  Nothing,  // no byte within the wait (or a signal came)
  More,     // a byte, in the middle of an item
  Key,      // a key, handed out (or kept)
  Answer,   // an answer of the terminal's
  Gone,     // the terminal is gone
};

// Reads one byte, waiting up to milliseconds for it (0: only one there now);
// an item open whose pause has run out is decided on instead. With hand
// set, the first key is handed out in key (unless the run is ending, a
// signal that ends or suspends it waits, or Ctrl-Break was signalled: then
// it is kept, for the shell); without it, or once one was handed out, keys
// are kept. Answers are counted (status and position reports) and, with an
// answer sink set, read into it.
Step ReadStep(int milliseconds, bool hand, KeyStroke &key);

// Whether there is something to decide on without reading: an item open.
[[nodiscard]] bool ItemOpen();

// The keys kept: some, and the first of them taken for the run (none while
// the run is ending: they are the shell's).
[[nodiscard]] bool HasKept();
std::optional<KeyStroke> TakeKept();
// The keys kept, taken out as the bytes they came in (those kept whole).
std::string TakeKeptText();

// Answers that are read into answers as they come, until set to null.
void SetAnswerSink(TerminalAnswers *answers);
// Status reports decoded since the last call.
int TakeStatusAnswers();
// How many status reports are owed, as the screen counts them: those
// decoded since it last took them are not. Async-signal-safe.
void NoteStatusOwed(int count);
[[nodiscard]] int StatusOwed();

// The tty may have thrown away what was on its way (Ctrl-C, Ctrl-\ and
// Ctrl-Z flush it, unless NOFLSH): answers owed may never come, so the end
// asks once more and takes that answer as the sign that all has come; an
// item begun lost its rest and is dropped. Async-signal-safe.
void NoteInputFlushed();

// The end's wait, async-signal-safe: takes in the answers still owed (after
// a flush, by a fresh cursor position request written to output and its
// answer), for milliseconds at most and within the run's output deadline,
// keeping the keys typed meanwhile; then reads everything waiting and
// decides on an item left open.
void AwaitOwedAnswers(int output, int milliseconds);
// Gives the keys kept back into the terminal's input (TIOCSTI), as they
// came, in order, while nothing is waiting there ahead of them; those the
// system does not take (TIOCSTI refused, no room) stay kept. Async-signal-safe.
void GiveBackKept();
// Forgets the keys kept (those the shell was to have, after a stop).
void DropKept();

}  // namespace terminal_input

}  // namespace pc
