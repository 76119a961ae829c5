// What a key pressed in the window means to the PC: a BIOS keystroke (the
// character and scan code the keyboard service would store), Ctrl-Break, or
// one of the window's own keys, which reach the program as nothing.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine/pc_keyboard.h"

namespace pc {

enum class KeyAction {
  None,              // a modifier or lock alone, or a key the PC keyboard lacks
  Stroke,            // a keystroke for the BIOS buffer
  CtrlBreak,         // Ctrl+Pause or Ctrl+ScrollLock
  ToggleFullscreen,  // Alt+Enter
  Screenshot,        // PrtSc
};

struct KeyMeaning {
  KeyAction Action = KeyAction::None;
  KeyStroke Stroke{};
};

// A key-down by its position (US layout) and the modifier and lock state.
KeyMeaning TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers);

}  // namespace pc
