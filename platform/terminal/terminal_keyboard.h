// Reads keystrokes from the terminal, one at a time and only as many bytes as
// the keystroke has, so that keys typed after it stay for whoever reads the
// terminal next; an item is read to its end however long, so that none of it
// is left for them. It reads through the one reader of the terminal's input
// (terminal_input.h), which it attaches to its file.
#pragma once

#include <string>

#include "machine/key_sink.h"
#include "machine/pc_keyboard.h"
#include "terminal_answers.h"

namespace pc {

class TerminalKeyboard {
 public:
  // Keys read from fd go to keys. The reader starts afresh on fd.
  TerminalKeyboard(int fd, KeySink &keys);

  [[nodiscard]] int Fd() const { return fd_; }
  // The terminal has closed or failed (a read found its end, or an error):
  // no key will ever come.
  [[nodiscard]] bool Gone() const;
  // There is something to take without waiting for the terminal: keys kept
  // (but while the terminal is asked), or an item begun.
  [[nodiscard]] bool Buffered() const;

  // Takes in one keystroke: a key kept first, else one whose first byte is
  // there, waiting only for the rest of an item begun. Presses it into the
  // key sink; false when no keystroke was taken (nothing typed, bytes that
  // are no key, or the run is ending and the key is kept for the shell).
  // While the terminal is asked, a key is kept instead (true).
  bool TakeKeystroke();
  // Answers to status report requests read since the last call.
  int TakeAnswers();
  // The keys kept, taken out as they were typed.
  std::string TakeUnread();
  // While answers is set, the terminal's answers to its questions are read
  // into it, and the keys typed meanwhile are kept as they came rather than
  // pressed (there is no machine yet); once it is null again, they are the
  // first to be taken, or given back at the end.
  void CollectAnswers(TerminalAnswers *answers);

 private:
  // The reader of the terminal's input reads this keyboard's file.
  [[nodiscard]] bool Ours() const;

  int fd_;
  KeySink &keys_;
  bool collecting_ = false;
};

}  // namespace pc
