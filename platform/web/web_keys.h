// What a key pressed on the page means to the PC: a BIOS keystroke, Ctrl-Break
// or nothing. Keys are known by their position (KeyboardEvent.code, US
// layout), as the window knows them, so the codes are the same whatever the
// user's layout.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/pc_keyboard.h"

namespace pc {

// The modifier and lock state of a key event, as the page sends it.
enum WebModifier : unsigned {
  WebShift = 1U,
  WebControl = 2U,
  WebAlt = 4U,
  WebCapsLock = 8U,
  WebNumLock = 16U,
};

// Nothing for a modifier or lock alone or a key the PC keyboard lacks;
// Ctrl-Break for Ctrl+Pause, Ctrl+ScrollLock or Ctrl+C.
using WebKey = KeyPress;

// A key-down by its KeyboardEvent.code and its WebModifier bits.
WebKey TranslateWebKey(std::string_view code, unsigned modifiers);

}  // namespace pc
