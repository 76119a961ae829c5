// Turns the bytes a terminal sends into keystrokes and the terminal's own
// answers: the one decoder of the terminal's input, whoever reads it (the
// keyboard, the questions, the end's wait in a signal handler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/pc_keyboard.h"

namespace pc {

// A key the BIOS has no code for: extended, with a scan code no key uses.
inline constexpr KeyStroke UnknownKey{0, 0xFF};

// What a byte fed to the decoder completed.
struct DecodedItem {
  enum class Kind : std::uint8_t {
    None,    // nothing yet: the bytes so far start something longer
    Key,     // a keystroke, Key
    Answer,  // the terminal's own: an answer, a report, a control string
  };
  // Which answer, for those the program counts.
  enum class Answer : std::uint8_t {
    Other,
    Status,    // a status report, ESC [ ... n
    Position,  // a cursor position report, ESC [ row ; column R, while one is owed
  };

  Kind What = Kind::None;
  Answer Which = Answer::Other;
  KeyStroke Key{0, 0};
  // The item ended before the byte just fed, which is not part of it and
  // starts the next: feed it again.
  bool Before = false;
};

// The decoder, byte by byte: holds only the state of the item open (no
// bytes, nothing allocated), so that an item of any length, split across
// reads in any way, decodes the same. Async-signal-safe.
//
// - Printable ASCII and control characters are the BIOS pair of the US key
//   that makes them; Backspace (127) is {8, 0x0E}; Esc followed at once by a
//   printable character is Alt with that key ({0, scan}); cursor, editing
//   and function keys (CSI, SS3 and Linux console sequences) are {0, scan},
//   their Shift/Ctrl/Alt modifiers ignored. Every other sequence a key can
//   send, known or not (cut off, broken by a control, however long), is a
//   keystroke too: UnknownKey, and so is a bracketed paste, whole. A UTF-8
//   character is one keystroke with scan code 0: its Latin-1 code up to
//   U+00FF, else '?'; a malformed UTF-8 sequence is '?' as well.
// - The terminal's own: control strings (DCS, OSC, APC, PM, SOS), each to
//   its end (ST, as ESC \ or 8-bit, or BEL), whatever it holds (an ESC with
//   something else, CAN, SUB, CR: all of it the string's); CSI sequences
//   with private parameters (device attributes, SGR mouse reports) to their
//   final byte, controls but ESC inside them theirs; status reports (ESC [
//   ... n), mouse reports (X10, urxvt), a lone ST, and a cursor position
//   report while PositionsOwed. The introducers count in their 7-bit form
//   (ESC [, ESC P, ...), as 8-bit bytes (0x9B, 0x90, ...) and as those C1
//   controls written in UTF-8 (C2 9B, ...).
class KeyDecoder {
 public:
  // The next byte.
  DecodedItem Feed(unsigned char byte);
  // Nothing more comes for now (the terminal has paused): decides on the
  // item open from the bytes so far, all of them its own (a lone Esc is Esc,
  // a string cut off is the terminal's). Nothing open: DecodedItem{}.
  DecodedItem Flush();
  // The rest of the item open will never come (the tty threw it away): what
  // was fed of it is nothing.
  void Drop() { Done({}); }
  // An item is open: bytes were fed that are still to be decided on.
  [[nodiscard]] bool Open() const { return state_ != State::Ground; }
  // How many bytes the item open has had.
  [[nodiscard]] std::size_t OpenLength() const { return length_; }
  // Cursor position reports asked for and not yet come: while there are,
  // ESC [ row ; column R is one, not a key (Shift-F3 says the same).
  int PositionsOwed = 0;

 private:
  enum class State : std::uint8_t {
    Ground,
    Escape,       // ESC
    Csi,          // ESC [, 0x9B
    LinuxKey,     // ESC [ [
    X10Mouse,     // ESC [ M
    Ss3,          // ESC O, 0x8F
    StringStart,  // ESC and a string's introducer: Alt with that key if nothing follows
    String,       // DCS, OSC, APC, PM, SOS
    Paste,        // ESC [ 200 ~
    Utf8,
  };

  DecodedItem Done(DecodedItem item);
  DecodedItem Key(KeyStroke key, bool before = false);
  DecodedItem Answer(DecodedItem::Answer which = DecodedItem::Answer::Other);
  // How a C1 control came: ESC and a byte, one 8-bit byte, or in UTF-8.
  enum class Form : std::uint8_t { Escape, EightBit, Utf8 };

  DecodedItem Introduce(unsigned char c1, Form form);
  DecodedItem Ground(unsigned char byte);
  DecodedItem InEscape(unsigned char byte);
  DecodedItem InCsi(unsigned char byte);
  DecodedItem InString(unsigned char byte);
  DecodedItem InPaste(unsigned char byte);
  DecodedItem InUtf8(unsigned char byte);

  State state_ = State::Ground;
  std::size_t length_ = 0;
  // How the item's introducer came, and its length.
  Form form_ = Form::Escape;
  std::uint8_t introducerLength_ = 0;
  // ESC's second byte, for StringStart.
  unsigned char introducer_ = 0;
  // CSI: private parameters (< = > ? first), nothing after the introducer
  // yet, the first number, and whether all parameters are plain numbers.
  bool private_ = false;
  bool first_ = true;
  bool numberEnded_ = false;
  bool plainNumbers_ = true;
  unsigned number_ = 0;
  unsigned parameters_ = 1;
  // X10 mouse report: raw bytes still to come.
  std::uint8_t mouseLeft_ = 0;
  // String: the last byte was ESC; UTF-8 continuation bytes expected; the
  // last byte was C2 (a C1 control in UTF-8 may end the string).
  bool escape_ = false;
  std::uint8_t stringUtf8Left_ = 0;
  bool stringC2_ = false;
  // Paste: how much of its end has come.
  std::uint8_t pasteEndMatched_ = 0;
  // UTF-8: the code so far, the least code of its length, bytes to come.
  std::uint32_t code_ = 0;
  std::uint32_t smallest_ = 0;
  std::uint8_t utf8Left_ = 0;
  bool utf8C2_ = false;
};

// Decodes the keystroke at the start of bytes[0, length) (a fresh decoder
// over them). Never reads past length.
//
// - A keystroke: returns it; consumed is the number of its bytes.
// - Bytes that are the terminal's own (see KeyDecoder; a status report sets
//   statusReply): returns nothing with consumed > 0; go on.
// - The bytes so far start a longer item and moreMayCome is true: returns
//   nothing with consumed == 0; read more and call again (or go on byte by
//   byte in a SequenceTail). With moreMayCome false the decision is made on
//   what is there (a lone Esc is Esc), so at least one byte is always
//   consumed when length > 0.
std::optional<KeyStroke> DecodeKey(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome,
                                   bool *statusReply = nullptr);

// The rest of an item longer than the caller keeps of it (a paste, a
// terminal's long answer), taken byte by byte to its end.
class SequenceTail {
 public:
  // What one more byte did.
  enum class Step {
    More,         // the item goes on
    Ended,        // the byte ended it
    EndedBefore,  // the item ended before the byte, which starts the next
  };

  // bytes[0, length) is the start of the item, all unfinished (as DecodeKey
  // left it, consumed == 0).
  SequenceTail(const unsigned char *bytes, std::size_t length);
  Step Feed(unsigned char byte);
  // The keystroke the whole item is: none for the terminal's own.
  [[nodiscard]] std::optional<KeyStroke> Key() const;

 private:
  KeyDecoder decoder_;
  DecodedItem last_;
};

}  // namespace pc
