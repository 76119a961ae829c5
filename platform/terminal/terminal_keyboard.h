// Reads keystrokes from the terminal, one at a time and only as many bytes as
// the keystroke has, so that keys typed after it stay for whoever reads the
// terminal next; a sequence is read to its end however long, so that none of
// it is left for them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "key_sink.h"
#include "pc_keyboard.h"
#include "terminal_answers.h"

namespace pc {

class TerminalKeyboard {
 public:
  // Keys read from fd go to keys.
  TerminalKeyboard(int fd, KeySink &keys) : fd_(fd), keys_(keys) {}

  [[nodiscard]] int Fd() const { return fd_; }
  // The terminal has closed or failed (a read found its end, or an error):
  // no key will ever come.
  [[nodiscard]] bool Gone() const { return gone_; }
  // Bytes already read that are still to be decoded (but the keys kept
  // while the terminal is asked).
  [[nodiscard]] bool Buffered() const { return length_ > kept_; }

  // Takes in one keystroke if its first byte is there: waits only for the
  // rest of an escape sequence. Presses it into the key sink; false when no
  // keystroke was taken (nothing typed, or bytes that are no key).
  bool TakeKeystroke();
  // Bytes read from the terminal by someone else, to be decoded after those
  // read already and before any read later; as many as there is room for.
  void GiveBack(const std::string &bytes);
  // Answers to status report requests read since the last call.
  int TakeAnswers();
  // The bytes read and not yet decoded, taken out: keys typed ahead.
  std::string TakeUnread();
  // While answers is set, the terminal's answers to its questions are read
  // into it, and the keys typed meanwhile are kept as they came rather than
  // pressed (there is no machine yet); once it is null again, they are the
  // first to be decoded, or taken out as typed ahead.
  void CollectAnswers(TerminalAnswers *answers);

 private:
  // Waits up to this long for a byte; true when one can be read.
  [[nodiscard]] bool Ready(int milliseconds) const;
  bool ReadByte();
  // The rest of a sequence that fills all the bytes kept, read to its end
  // (as long as it keeps coming, and not without bound) and dropped; the
  // keystroke it was, if any.
  std::optional<KeyStroke> ReadTail();

  int fd_;
  KeySink &keys_;
  bool gone_ = false;
  std::array<unsigned char, 64> bytes_{};
  std::size_t length_ = 0;
  int answers_ = 0;
  TerminalAnswers *collected_ = nullptr;
  // The first kept_ bytes are keys typed while the terminal is asked; the
  // rest of bytes_ is what is being decoded.
  std::size_t kept_ = 0;
};

}  // namespace pc
