#include "key_translation.h"

#include <array>

namespace pc {

namespace {

constexpr KeyStroke None{0, 0};  // no code for this combination

// The codes the PC keyboard service gives for one key, plain and with Shift,
// Ctrl or Alt held (scan codes of set 1).
struct KeyCodes {
  SDL_Scancode Key;
  KeyStroke Plain;
  KeyStroke Shifted;
  KeyStroke Control;
  KeyStroke Alternate;
};

constexpr KeyStroke Char(char character, std::uint8_t scan) {
  return KeyStroke{static_cast<std::uint8_t>(character), scan};
}
constexpr KeyStroke Extended(std::uint8_t scan) { return KeyStroke{0, scan}; }

constexpr KeyCodes Letter(SDL_Scancode key, char lower, std::uint8_t scan) {
  return KeyCodes{key, Char(lower, scan), Char(static_cast<char>(lower - 'a' + 'A'), scan),
                  KeyStroke{static_cast<std::uint8_t>(lower - 'a' + 1), scan}, Extended(scan)};
}

constexpr KeyCodes Symbol(SDL_Scancode key, char plain, char shifted, std::uint8_t scan,
                          KeyStroke control = None, KeyStroke alternate = None) {
  return KeyCodes{key, Char(plain, scan), Char(shifted, scan), control, alternate};
}

constexpr KeyCodes Function(SDL_Scancode key, std::uint8_t plain, std::uint8_t shifted,
                            std::uint8_t control, std::uint8_t alternate) {
  return KeyCodes{key, Extended(plain), Extended(shifted), Extended(control), Extended(alternate)};
}

constexpr KeyCodes Cursor(SDL_Scancode key, std::uint8_t scan, std::uint8_t control) {
  return KeyCodes{key, Extended(scan), Extended(scan), Extended(control), None};
}

constexpr std::array Keys{
    Letter(SDL_SCANCODE_A, 'a', 0x1E),
    Letter(SDL_SCANCODE_B, 'b', 0x30),
    Letter(SDL_SCANCODE_C, 'c', 0x2E),
    Letter(SDL_SCANCODE_D, 'd', 0x20),
    Letter(SDL_SCANCODE_E, 'e', 0x12),
    Letter(SDL_SCANCODE_F, 'f', 0x21),
    Letter(SDL_SCANCODE_G, 'g', 0x22),
    Letter(SDL_SCANCODE_H, 'h', 0x23),
    Letter(SDL_SCANCODE_I, 'i', 0x17),
    Letter(SDL_SCANCODE_J, 'j', 0x24),
    Letter(SDL_SCANCODE_K, 'k', 0x25),
    Letter(SDL_SCANCODE_L, 'l', 0x26),
    Letter(SDL_SCANCODE_M, 'm', 0x32),
    Letter(SDL_SCANCODE_N, 'n', 0x31),
    Letter(SDL_SCANCODE_O, 'o', 0x18),
    Letter(SDL_SCANCODE_P, 'p', 0x19),
    Letter(SDL_SCANCODE_Q, 'q', 0x10),
    Letter(SDL_SCANCODE_R, 'r', 0x13),
    Letter(SDL_SCANCODE_S, 's', 0x1F),
    Letter(SDL_SCANCODE_T, 't', 0x14),
    Letter(SDL_SCANCODE_U, 'u', 0x16),
    Letter(SDL_SCANCODE_V, 'v', 0x2F),
    Letter(SDL_SCANCODE_W, 'w', 0x11),
    Letter(SDL_SCANCODE_X, 'x', 0x2D),
    Letter(SDL_SCANCODE_Y, 'y', 0x15),
    Letter(SDL_SCANCODE_Z, 'z', 0x2C),

    Symbol(SDL_SCANCODE_1, '1', '!', 0x02, None, Extended(0x78)),
    Symbol(SDL_SCANCODE_2, '2', '@', 0x03, Extended(0x03), Extended(0x79)),
    Symbol(SDL_SCANCODE_3, '3', '#', 0x04, None, Extended(0x7A)),
    Symbol(SDL_SCANCODE_4, '4', '$', 0x05, None, Extended(0x7B)),
    Symbol(SDL_SCANCODE_5, '5', '%', 0x06, None, Extended(0x7C)),
    Symbol(SDL_SCANCODE_6, '6', '^', 0x07, KeyStroke{0x1E, 0x07}, Extended(0x7D)),
    Symbol(SDL_SCANCODE_7, '7', '&', 0x08, None, Extended(0x7E)),
    Symbol(SDL_SCANCODE_8, '8', '*', 0x09, None, Extended(0x7F)),
    Symbol(SDL_SCANCODE_9, '9', '(', 0x0A, None, Extended(0x80)),
    Symbol(SDL_SCANCODE_0, '0', ')', 0x0B, None, Extended(0x81)),
    Symbol(SDL_SCANCODE_MINUS, '-', '_', 0x0C, KeyStroke{0x1F, 0x0C}, Extended(0x82)),
    Symbol(SDL_SCANCODE_EQUALS, '=', '+', 0x0D, None, Extended(0x83)),
    Symbol(SDL_SCANCODE_LEFTBRACKET, '[', '{', 0x1A, KeyStroke{0x1B, 0x1A}),
    Symbol(SDL_SCANCODE_RIGHTBRACKET, ']', '}', 0x1B, KeyStroke{0x1D, 0x1B}),
    Symbol(SDL_SCANCODE_SEMICOLON, ';', ':', 0x27),
    Symbol(SDL_SCANCODE_APOSTROPHE, '\'', '"', 0x28),
    Symbol(SDL_SCANCODE_GRAVE, '`', '~', 0x29),
    Symbol(SDL_SCANCODE_BACKSLASH, '\\', '|', 0x2B, KeyStroke{0x1C, 0x2B}),
    Symbol(SDL_SCANCODE_NONUSBACKSLASH, '\\', '|', 0x56),
    Symbol(SDL_SCANCODE_COMMA, ',', '<', 0x33),
    Symbol(SDL_SCANCODE_PERIOD, '.', '>', 0x34),
    Symbol(SDL_SCANCODE_SLASH, '/', '?', 0x35),
    Symbol(SDL_SCANCODE_SPACE, ' ', ' ', 0x39, Char(' ', 0x39), Char(' ', 0x39)),

    KeyCodes{SDL_SCANCODE_ESCAPE, Char(27, 0x01), Char(27, 0x01), Char(27, 0x01), None},
    KeyCodes{SDL_SCANCODE_RETURN, Char(13, 0x1C), Char(13, 0x1C), Char(10, 0x1C), None},
    KeyCodes{SDL_SCANCODE_BACKSPACE, Char(8, 0x0E), Char(8, 0x0E), Char(0x7F, 0x0E), None},
    KeyCodes{SDL_SCANCODE_TAB, Char(9, 0x0F), Extended(0x0F), None, None},

    KeyCodes{SDL_SCANCODE_KP_ENTER, Char(13, 0x1C), Char(13, 0x1C), Char(10, 0x1C), None},
    Symbol(SDL_SCANCODE_KP_MINUS, '-', '-', 0x4A),
    Symbol(SDL_SCANCODE_KP_PLUS, '+', '+', 0x4E),
    Symbol(SDL_SCANCODE_KP_MULTIPLY, '*', '*', 0x37),
    Symbol(SDL_SCANCODE_KP_DIVIDE, '/', '/', 0x35),

    Function(SDL_SCANCODE_F1, 0x3B, 0x54, 0x5E, 0x68),
    Function(SDL_SCANCODE_F2, 0x3C, 0x55, 0x5F, 0x69),
    Function(SDL_SCANCODE_F3, 0x3D, 0x56, 0x60, 0x6A),
    Function(SDL_SCANCODE_F4, 0x3E, 0x57, 0x61, 0x6B),
    Function(SDL_SCANCODE_F5, 0x3F, 0x58, 0x62, 0x6C),
    Function(SDL_SCANCODE_F6, 0x40, 0x59, 0x63, 0x6D),
    Function(SDL_SCANCODE_F7, 0x41, 0x5A, 0x64, 0x6E),
    Function(SDL_SCANCODE_F8, 0x42, 0x5B, 0x65, 0x6F),
    Function(SDL_SCANCODE_F9, 0x43, 0x5C, 0x66, 0x70),
    Function(SDL_SCANCODE_F10, 0x44, 0x5D, 0x67, 0x71),
    Function(SDL_SCANCODE_F11, 0x85, 0x87, 0x89, 0x8B),
    Function(SDL_SCANCODE_F12, 0x86, 0x88, 0x8A, 0x8C),

    Cursor(SDL_SCANCODE_HOME, 0x47, 0x77),
    Cursor(SDL_SCANCODE_UP, 0x48, 0x8D),
    Cursor(SDL_SCANCODE_PAGEUP, 0x49, 0x84),
    Cursor(SDL_SCANCODE_LEFT, 0x4B, 0x73),
    Cursor(SDL_SCANCODE_RIGHT, 0x4D, 0x74),
    Cursor(SDL_SCANCODE_END, 0x4F, 0x75),
    Cursor(SDL_SCANCODE_DOWN, 0x50, 0x91),
    Cursor(SDL_SCANCODE_PAGEDOWN, 0x51, 0x76),
    Cursor(SDL_SCANCODE_INSERT, 0x52, 0x92),
    Cursor(SDL_SCANCODE_DELETE, 0x53, 0x93),
};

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

constexpr bool IsEmpty(KeyStroke key) { return key.Character == 0 && key.Scan == 0; }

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
      return Stroke(digits ? Char(key.Digit, key.Scan) : Extended(key.Scan));
    }
  }

  for (const KeyCodes &key : Keys) {
    if (key.Key != scancode) {
      continue;
    }
    const bool letter = key.Plain.Character >= 'a' && key.Plain.Character <= 'z';
    // Caps Lock turns letters only, and Shift turns them back.
    const bool shifted = letter && (modifiers & KMOD_CAPS) != 0 ? !shift : shift;
    const KeyStroke base = shifted ? key.Shifted : key.Plain;
    KeyStroke chosen = base;
    if (alt) {
      chosen = key.Alternate;
    } else if (control) {
      chosen = key.Control;
    }
    // A combination the PC gave no code for still counts as the key itself,
    // so that any key ends the wait.
    return Stroke(IsEmpty(chosen) ? base : chosen);
  }
  // Modifiers and locks alone, Pause, and keys the PC keyboard does not have.
  return {};
}

}  // namespace pc
