// The PC keyboard (US layout) as the BIOS keyboard service reports it: for
// each key the character and scan code (set 1) it gives plain and with Shift,
// Ctrl or Alt held, and what pressing it with the modifiers and locks held
// means (PressOf). The window's, the page's and the terminal's key
// translators all read this one table; a screen only finds the PC key its
// own key code stands for (pc_key_positions.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// What the BIOS keeps in its buffer for one keystroke. A character code of 0
// marks an extended key (function and cursor keys), known by its scan code.
struct KeyStroke {
  std::uint8_t Character;
  std::uint8_t Scan;
};

// The keys, in table order. Letters, digits (of the main block and of the
// keypad) and F1..F12 run in order.
// clang-format off
enum class PcKey : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Grave, Backslash,
  NonUsBackslash, Comma, Period, Slash, Space,
  Escape, Enter, Backspace, Tab,
  KeypadEnter, KeypadMinus, KeypadPlus, KeypadMultiply, KeypadDivide,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, Keypad0,
  KeypadPeriod,
  ScrollLock, Pause,
  Count,
};
// clang-format on

// {0, 0}: the combination gives no code.
struct PcKeyCodes {
  KeyStroke Plain;
  KeyStroke Shifted;
  KeyStroke Control;
  KeyStroke Alternate;
};

namespace keyboard_table {

constexpr KeyStroke None{0, 0};

constexpr KeyStroke Char(char character, std::uint8_t scan) {
  return KeyStroke{static_cast<std::uint8_t>(character), scan};
}
constexpr KeyStroke Extended(std::uint8_t scan) { return KeyStroke{0, scan}; }

constexpr PcKeyCodes Letter(char lower, std::uint8_t scan) {
  return PcKeyCodes{Char(lower, scan), Char(static_cast<char>(lower - 'a' + 'A'), scan),
                    KeyStroke{static_cast<std::uint8_t>(lower - 'a' + 1), scan}, Extended(scan)};
}

// Alt with a key of the main block gives its scan code alone, as an
// enhanced keyboard's BIOS reports it.
constexpr PcKeyCodes Symbol(char plain, char shifted, std::uint8_t scan, KeyStroke control = None) {
  return PcKeyCodes{Char(plain, scan), Char(shifted, scan), control, Extended(scan)};
}

constexpr PcKeyCodes DigitRow(char plain, char shifted, std::uint8_t scan, std::uint8_t alternate,
                              KeyStroke control = None) {
  return PcKeyCodes{Char(plain, scan), Char(shifted, scan), control, Extended(alternate)};
}

constexpr PcKeyCodes Keypad(char character, std::uint8_t scan) {
  return PcKeyCodes{Char(character, scan), Char(character, scan), None, None};
}

constexpr PcKeyCodes Function(std::uint8_t plain, std::uint8_t shifted, std::uint8_t control,
                              std::uint8_t alternate) {
  return PcKeyCodes{Extended(plain), Extended(shifted), Extended(control), Extended(alternate)};
}

constexpr PcKeyCodes Cursor(std::uint8_t scan, std::uint8_t control) {
  return PcKeyCodes{Extended(scan), Extended(scan), Extended(control), None};
}

// A keypad key that doubles as a cursor key: that key unshifted (its scan
// code is the same), its digit shifted. NumLock turns it, as Caps Lock turns
// a letter.
constexpr PcKeyCodes KeypadDigit(char digit, std::uint8_t scan) {
  return PcKeyCodes{Extended(scan), Char(digit, scan), None, None};
}

}  // namespace keyboard_table

inline constexpr std::array<PcKeyCodes, static_cast<std::size_t>(PcKey::Count)> PcKeyboard = [] {
  using namespace keyboard_table;  // NOLINT(google-build-using-namespace)
  return std::array<PcKeyCodes, static_cast<std::size_t>(PcKey::Count)>{
      Letter('a', 0x1E),
      Letter('b', 0x30),
      Letter('c', 0x2E),
      Letter('d', 0x20),
      Letter('e', 0x12),
      Letter('f', 0x21),
      Letter('g', 0x22),
      Letter('h', 0x23),
      Letter('i', 0x17),
      Letter('j', 0x24),
      Letter('k', 0x25),
      Letter('l', 0x26),
      Letter('m', 0x32),
      Letter('n', 0x31),
      Letter('o', 0x18),
      Letter('p', 0x19),
      Letter('q', 0x10),
      Letter('r', 0x13),
      Letter('s', 0x1F),
      Letter('t', 0x14),
      Letter('u', 0x16),
      Letter('v', 0x2F),
      Letter('w', 0x11),
      Letter('x', 0x2D),
      Letter('y', 0x15),
      Letter('z', 0x2C),

      DigitRow('1', '!', 0x02, 0x78),
      DigitRow('2', '@', 0x03, 0x79, Extended(0x03)),
      DigitRow('3', '#', 0x04, 0x7A),
      DigitRow('4', '$', 0x05, 0x7B),
      DigitRow('5', '%', 0x06, 0x7C),
      DigitRow('6', '^', 0x07, 0x7D, KeyStroke{0x1E, 0x07}),
      DigitRow('7', '&', 0x08, 0x7E),
      DigitRow('8', '*', 0x09, 0x7F),
      DigitRow('9', '(', 0x0A, 0x80),
      DigitRow('0', ')', 0x0B, 0x81),

      DigitRow('-', '_', 0x0C, 0x82, KeyStroke{0x1F, 0x0C}),
      DigitRow('=', '+', 0x0D, 0x83),
      Symbol('[', '{', 0x1A, KeyStroke{0x1B, 0x1A}),
      Symbol(']', '}', 0x1B, KeyStroke{0x1D, 0x1B}),
      Symbol(';', ':', 0x27),
      Symbol('\'', '"', 0x28),
      Symbol('`', '~', 0x29),
      Symbol('\\', '|', 0x2B, KeyStroke{0x1C, 0x2B}),
      PcKeyCodes{Char('\\', 0x56), Char('|', 0x56), None, None},
      Symbol(',', '<', 0x33),
      Symbol('.', '>', 0x34),
      Symbol('/', '?', 0x35),
      PcKeyCodes{Char(' ', 0x39), Char(' ', 0x39), Char(' ', 0x39), Char(' ', 0x39)},

      PcKeyCodes{Char(27, 0x01), Char(27, 0x01), Char(27, 0x01), None},
      PcKeyCodes{Char(13, 0x1C), Char(13, 0x1C), Char(10, 0x1C), None},
      PcKeyCodes{Char(8, 0x0E), Char(8, 0x0E), Char(0x7F, 0x0E), None},
      PcKeyCodes{Char(9, 0x0F), Extended(0x0F), None, None},

      PcKeyCodes{Char(13, 0x1C), Char(13, 0x1C), Char(10, 0x1C), None},
      Keypad('-', 0x4A),
      Keypad('+', 0x4E),
      Keypad('*', 0x37),
      Keypad('/', 0x35),

      Function(0x3B, 0x54, 0x5E, 0x68),
      Function(0x3C, 0x55, 0x5F, 0x69),
      Function(0x3D, 0x56, 0x60, 0x6A),
      Function(0x3E, 0x57, 0x61, 0x6B),
      Function(0x3F, 0x58, 0x62, 0x6C),
      Function(0x40, 0x59, 0x63, 0x6D),
      Function(0x41, 0x5A, 0x64, 0x6E),
      Function(0x42, 0x5B, 0x65, 0x6F),
      Function(0x43, 0x5C, 0x66, 0x70),
      Function(0x44, 0x5D, 0x67, 0x71),
      Function(0x85, 0x87, 0x89, 0x8B),
      Function(0x86, 0x88, 0x8A, 0x8C),

      Cursor(0x47, 0x77),
      Cursor(0x48, 0x8D),
      Cursor(0x49, 0x84),
      Cursor(0x4B, 0x73),
      Cursor(0x4D, 0x74),
      Cursor(0x4F, 0x75),
      Cursor(0x50, 0x91),
      Cursor(0x51, 0x76),
      Cursor(0x52, 0x92),
      Cursor(0x53, 0x93),

      KeypadDigit('1', 0x4F),
      KeypadDigit('2', 0x50),
      KeypadDigit('3', 0x51),
      KeypadDigit('4', 0x4B),
      KeypadDigit('5', 0x4C),
      KeypadDigit('6', 0x4D),
      KeypadDigit('7', 0x47),
      KeypadDigit('8', 0x48),
      KeypadDigit('9', 0x49),
      KeypadDigit('0', 0x52),
      KeypadDigit('.', 0x53),

      PcKeyCodes{None, None, None, None},
      PcKeyCodes{None, None, None, None},
  };
}();

constexpr const PcKeyCodes &CodesOf(PcKey key) { return PcKeyboard[static_cast<std::size_t>(key)]; }

// The key n places after first (the letters, the digits, F1..F12 run in order).
constexpr PcKey KeyAfter(PcKey first, int n) {
  return static_cast<PcKey>(static_cast<int>(first) + n);
}

constexpr bool NoCode(KeyStroke key) { return key.Character == 0 && key.Scan == 0; }

// The table runs in the order of PcKey.
static_assert(CodesOf(PcKey::Z).Plain.Scan == 0x2C && CodesOf(PcKey::Digit0).Plain.Scan == 0x0B &&
              CodesOf(PcKey::Space).Plain.Scan == 0x39 && CodesOf(PcKey::Tab).Plain.Scan == 0x0F &&
              CodesOf(PcKey::KeypadDivide).Plain.Scan == 0x35 &&
              CodesOf(PcKey::F12).Plain.Scan == 0x86 && CodesOf(PcKey::Delete).Plain.Scan == 0x53 &&
              CodesOf(PcKey::Keypad0).Shifted.Character == '0' &&
              CodesOf(PcKey::KeypadPeriod).Shifted.Character == '.' &&
              NoCode(CodesOf(PcKey::Pause).Plain));

// The modifiers and locks held with a key.
struct KeyModifiers {
  bool Shift = false;
  bool Control = false;
  bool Alt = false;
  bool CapsLock = false;
  bool NumLock = false;
};

// The keystroke a key gives with these held. Caps Lock turns the letters and
// NumLock the keypad's digit keys, and Shift turns them back; Alt goes before
// Ctrl. A combination the PC gives no code for counts as the key itself,
// plain or shifted, so that any key ends the wait.
constexpr KeyStroke StrokeOf(PcKey key, KeyModifiers held) {
  const PcKeyCodes &codes = CodesOf(key);
  const bool letter = key >= PcKey::A && key <= PcKey::Z;
  const bool keypad = key >= PcKey::Keypad1 && key <= PcKey::KeypadPeriod;
  const bool locked = (letter && held.CapsLock) || (keypad && held.NumLock);
  const KeyStroke base = locked != held.Shift ? codes.Shifted : codes.Plain;
  const KeyStroke chosen = held.Alt ? codes.Alternate : held.Control ? codes.Control : base;
  return NoCode(chosen) ? base : chosen;
}

// What pressing a key means to the PC: a keystroke for the BIOS buffer,
// Ctrl-Break (Ctrl with Pause or Scroll Lock, the keys that give none of
// their own), or nothing.
struct KeyPress {
  enum class Kind {
    None,       // a key that gives no keystroke
    Stroke,     // a keystroke for the BIOS buffer
    CtrlBreak,  // Ctrl+Pause or Ctrl+ScrollLock
  };
  Kind Action = Kind::None;
  KeyStroke Stroke{};
};

constexpr KeyPress PressOf(PcKey key, KeyModifiers held) {
  if (key == PcKey::Pause || key == PcKey::ScrollLock) {
    return KeyPress{held.Control ? KeyPress::Kind::CtrlBreak : KeyPress::Kind::None, {}};
  }
  const KeyStroke stroke = StrokeOf(key, held);
  return NoCode(stroke) ? KeyPress{} : KeyPress{KeyPress::Kind::Stroke, stroke};
}

// The keystroke of the US key that types this ASCII character: a key's own
// character, plain or shifted, else a Ctrl combination (NUL is Ctrl-2); {0, 0}
// when no key types it.
inline constexpr std::array<KeyStroke, 128> KeyTyping = [] {
  std::array<KeyStroke, 128> typing{};
  std::array<bool, 128> found{};
  const auto take = [&](KeyStroke stroke) {
    if (stroke.Character != 0 && stroke.Character < typing.size() && !found[stroke.Character]) {
      found[stroke.Character] = true;
      typing[stroke.Character] = stroke;
    }
  };
  for (const PcKeyCodes &key : PcKeyboard) {
    take(key.Plain);
    take(key.Shifted);
  }
  for (const PcKeyCodes &key : PcKeyboard) {
    take(key.Control);
  }
  typing[0] = CodesOf(PcKey::Digit2).Control;
  return typing;
}();

// Alt held with the first US key that types this ASCII character, plain or
// shifted; {0, 0} when that combination gives no code.
inline constexpr std::array<KeyStroke, 128> AltTyping = [] {
  std::array<KeyStroke, 128> typing{};
  std::array<bool, 128> found{};
  for (const PcKeyCodes &key : PcKeyboard) {
    for (const KeyStroke stroke : {key.Plain, key.Shifted}) {
      if (stroke.Character != 0 && stroke.Character < typing.size() && !found[stroke.Character]) {
        found[stroke.Character] = true;
        typing[stroke.Character] = key.Alternate;
      }
    }
  }
  return typing;
}();

}  // namespace pc
