#include "key_translation.h"

#include <array>

namespace pc {

namespace {

// SDL's key positions of the PC keys that are not in one of the runs
// (letters, digits, F1..F12).
struct KeyPosition {
  SDL_Scancode Key;
  PcKey Pc;
};

constexpr std::array Positions{
    KeyPosition{SDL_SCANCODE_MINUS, PcKey::Minus},
    KeyPosition{SDL_SCANCODE_EQUALS, PcKey::Equals},
    KeyPosition{SDL_SCANCODE_LEFTBRACKET, PcKey::LeftBracket},
    KeyPosition{SDL_SCANCODE_RIGHTBRACKET, PcKey::RightBracket},
    KeyPosition{SDL_SCANCODE_SEMICOLON, PcKey::Semicolon},
    KeyPosition{SDL_SCANCODE_APOSTROPHE, PcKey::Apostrophe},
    KeyPosition{SDL_SCANCODE_GRAVE, PcKey::Grave},
    KeyPosition{SDL_SCANCODE_BACKSLASH, PcKey::Backslash},
    KeyPosition{SDL_SCANCODE_NONUSBACKSLASH, PcKey::NonUsBackslash},
    KeyPosition{SDL_SCANCODE_COMMA, PcKey::Comma},
    KeyPosition{SDL_SCANCODE_PERIOD, PcKey::Period},
    KeyPosition{SDL_SCANCODE_SLASH, PcKey::Slash},
    KeyPosition{SDL_SCANCODE_SPACE, PcKey::Space},
    KeyPosition{SDL_SCANCODE_ESCAPE, PcKey::Escape},
    KeyPosition{SDL_SCANCODE_RETURN, PcKey::Enter},
    KeyPosition{SDL_SCANCODE_BACKSPACE, PcKey::Backspace},
    KeyPosition{SDL_SCANCODE_TAB, PcKey::Tab},
    KeyPosition{SDL_SCANCODE_KP_ENTER, PcKey::KeypadEnter},
    KeyPosition{SDL_SCANCODE_KP_MINUS, PcKey::KeypadMinus},
    KeyPosition{SDL_SCANCODE_KP_PLUS, PcKey::KeypadPlus},
    KeyPosition{SDL_SCANCODE_KP_MULTIPLY, PcKey::KeypadMultiply},
    KeyPosition{SDL_SCANCODE_KP_DIVIDE, PcKey::KeypadDivide},
    KeyPosition{SDL_SCANCODE_HOME, PcKey::Home},
    KeyPosition{SDL_SCANCODE_UP, PcKey::Up},
    KeyPosition{SDL_SCANCODE_PAGEUP, PcKey::PageUp},
    KeyPosition{SDL_SCANCODE_LEFT, PcKey::Left},
    KeyPosition{SDL_SCANCODE_RIGHT, PcKey::Right},
    KeyPosition{SDL_SCANCODE_END, PcKey::End},
    KeyPosition{SDL_SCANCODE_DOWN, PcKey::Down},
    KeyPosition{SDL_SCANCODE_PAGEDOWN, PcKey::PageDown},
    KeyPosition{SDL_SCANCODE_INSERT, PcKey::Insert},
    KeyPosition{SDL_SCANCODE_DELETE, PcKey::Delete},
};

// The PC key at an SDL position; false for one the PC keyboard lacks.
bool FindPcKey(SDL_Scancode scancode, PcKey &key) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    key = KeyAfter(PcKey::A, scancode - SDL_SCANCODE_A);
    return true;
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    key = KeyAfter(PcKey::Digit1, scancode - SDL_SCANCODE_1);
    return true;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    key = KeyAfter(PcKey::F1, scancode - SDL_SCANCODE_F1);
    return true;
  }
  for (const KeyPosition &position : Positions) {
    if (position.Key == scancode) {
      key = position.Pc;
      return true;
    }
  }
  return false;
}

// The keypad's digit keys: with NumLock (or Shift without it) their digit,
// else the cursor key they double as, which has the same scan code.
struct KeypadKey {
  SDL_Scancode Key;
  char Digit;
  std::uint8_t Scan;
};

constexpr std::array Keypad{
    KeypadKey{SDL_SCANCODE_KP_7, '7', 0x47},      KeypadKey{SDL_SCANCODE_KP_8, '8', 0x48},
    KeypadKey{SDL_SCANCODE_KP_9, '9', 0x49},      KeypadKey{SDL_SCANCODE_KP_4, '4', 0x4B},
    KeypadKey{SDL_SCANCODE_KP_5, '5', 0x4C},      KeypadKey{SDL_SCANCODE_KP_6, '6', 0x4D},
    KeypadKey{SDL_SCANCODE_KP_1, '1', 0x4F},      KeypadKey{SDL_SCANCODE_KP_2, '2', 0x50},
    KeypadKey{SDL_SCANCODE_KP_3, '3', 0x51},      KeypadKey{SDL_SCANCODE_KP_0, '0', 0x52},
    KeypadKey{SDL_SCANCODE_KP_PERIOD, '.', 0x53},
};

KeyMeaning Stroke(KeyStroke key) { return KeyMeaning{KeyAction::Stroke, key}; }

}  // namespace

KeyMeaning TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool control = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;

  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    return KeyMeaning{KeyAction::Screenshot, {}};
  }
  if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && alt && !control) {
    return KeyMeaning{KeyAction::ToggleFullscreen, {}};
  }
  // SDL has no Break key: Ctrl+Pause arrives as Pause with Ctrl held.
  if ((scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK) && control) {
    return KeyMeaning{KeyAction::CtrlBreak, {}};
  }

  for (const KeypadKey &key : Keypad) {
    if (key.Key == scancode) {
      const bool digits = ((modifiers & KMOD_NUM) != 0) != shift;
      return Stroke(digits ? KeyStroke{static_cast<std::uint8_t>(key.Digit), key.Scan}
                           : KeyStroke{0, key.Scan});
    }
  }

  PcKey pcKey{};
  if (!FindPcKey(scancode, pcKey)) {
    // Modifiers and locks alone, Pause, and keys the PC keyboard does not have.
    return {};
  }
  const PcKeyCodes &codes = CodesOf(pcKey);
  const bool letter = pcKey >= PcKey::A && pcKey <= PcKey::Z;
  // Caps Lock turns letters only, and Shift turns them back.
  const bool shifted = letter && (modifiers & KMOD_CAPS) != 0 ? !shift : shift;
  const KeyStroke base = shifted ? codes.Shifted : codes.Plain;
  KeyStroke chosen = base;
  if (alt) {
    chosen = codes.Alternate;
  } else if (control) {
    chosen = codes.Control;
  }
  // A combination the PC gave no code for still counts as the key itself,
  // so that any key ends the wait.
  return Stroke(NoCode(chosen) ? base : chosen);
}

}  // namespace pc
