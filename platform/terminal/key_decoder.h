// Turns the bytes a terminal sends for a key into one BIOS keystroke.
#pragma once

#include <cstddef>
#include <optional>

#include "pc_keyboard.h"

namespace pc {

// Decodes the keystroke at the start of bytes[0, length). Never reads past
// length.
//
// - A keystroke: returns it; consumed is the number of its bytes.
// - Bytes that are no key (the terminal's answer to a question: a CSI
//   sequence with private parameters, a control string such as an OSC
//   reply, or a status report, ESC [ ... n, for which statusReply is set; a
//   mouse report): returns nothing with consumed > 0; go on.
// - The bytes so far start a longer sequence and moreMayCome is true: returns
//   nothing with consumed == 0; read more and call again (a sequence longer
//   than what the caller keeps goes on in a SequenceTail). With moreMayCome
//   false the decision is made on what is there (a lone Esc is Esc), so at
//   least one byte is always consumed when length > 0.
//
// Printable ASCII and control characters map to the BIOS pair of the US key
// that makes them; Backspace (127) is {8, 0x0E}; Esc followed at once by a
// printable character is Alt with that key ({0, scan}); cursor, editing and
// function keys (CSI, SS3 and Linux console sequences) are {0, scan}, their
// Shift/Ctrl/Alt modifiers ignored. Every other sequence a key can send,
// known or not (cut off, broken by a control, however long), is a keystroke
// too: UnknownKey, and so is a bracketed paste, whole. A UTF-8 character is
// one keystroke with
// scan code 0: its Latin-1 code up to U+00FF, else '?'; a malformed UTF-8
// sequence is '?' as well.
std::optional<KeyStroke> DecodeKey(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome,
                                   bool *statusReply = nullptr);

// A key the BIOS has no code for: extended, with a scan code no key uses.
inline constexpr KeyStroke UnknownKey{0, 0xFF};

// The rest of a sequence longer than the caller keeps of it (a paste, a
// terminal's long answer), taken byte by byte to its end and kept no more.
class SequenceTail {
 public:
  // What one more byte did.
  enum class Step {
    More,         // the sequence goes on
    Ended,        // the byte ended it
    EndedBefore,  // the sequence ended before the byte, which starts the next
  };

  // bytes[0, length) is the start of the sequence, all unfinished (as
  // DecodeKey left it: ESC and at least one byte more).
  SequenceTail(const unsigned char *bytes, std::size_t length);
  Step Feed(unsigned char byte);
  // The keystroke the whole sequence is: none for the terminal's answers.
  [[nodiscard]] std::optional<KeyStroke> Key() const;

 private:
  enum class Kind { Control, String, Paste };

  Kind kind_ = Kind::Control;
  bool noKey_ = false;   // private parameters: the terminal's answer
  bool escape_ = false;  // in a string: the last byte was ESC
  std::size_t pasteEndMatched_ = 0;
  unsigned char final_ = 0;
};

}  // namespace pc
