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
// - Bytes that are no key (an unknown escape sequence): returns nothing with
//   consumed > 0; drop them and go on.
// - The bytes so far start a longer sequence and moreMayCome is true: returns
//   nothing with consumed == 0; read more and call again. With moreMayCome
//   false the decision is made on what is there (a lone Esc is Esc), so at
//   least one byte is always consumed when length > 0.
//
// Printable ASCII and control characters map to the BIOS pair of the US key
// that makes them; Backspace (127) is {8, 0x0E}; Esc followed at once by a
// printable character is Alt with that key ({0, scan}); cursor, editing and
// function keys (CSI, SS3 and Linux console sequences) are {0, scan}, their
// Shift/Ctrl/Alt modifiers ignored. A UTF-8 character is one keystroke with
// scan code 0: its Latin-1 code up to U+00FF, else '?'; a malformed UTF-8
// sequence is '?' as well.
std::optional<KeyStroke> DecodeKey(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome);

}  // namespace pc
