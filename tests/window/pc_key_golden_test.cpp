// Every key of the PC keyboard, in the window (by its SDL scancode) and on
// the page (by its KeyboardEvent.code), with Shift, Ctrl, Alt, Caps Lock and
// NumLock in each state, against a golden table of what the BIOS keyboard
// service reports for it: character and scan code plain, with Shift, with
// Ctrl and with Alt. The locks turn letters (Caps Lock) and the keypad's
// digit keys (NumLock), Shift turns them back; Alt goes before Ctrl; a
// combination with no code of its own is the key plain or shifted.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "key_translation.h"
#include "web_keys.h"

namespace {

using pc::KeyStroke;

// "cc/ss" in hex, or "-" for no code.
struct Codes {
  // Negative in No alone. Zero is a real value here, the character of a key that has just a scan
  // code, so tests for a missing code must ask for less than zero and not for zero.
  int Character;
  int Scan;
};
// Minus one cannot be mistaken for a table entry, since the characters and scan codes entered
// below are zero or more. Wanted looks at Character alone to recognise it.
constexpr Codes No{-1, -1};

// An aggregate filled by position, so the order of the fields is the order of the columns in
// Golden, and a field added in the middle would shift the rows.
struct Key {
  const char *Code;  // KeyboardEvent.code
  SDL_Scancode Scancode;
  // Plain and Shifted hold a real code in each row of the table, because Wanted falls back on
  // them. Control and Alternate may be No.
  Codes Plain, Shifted, Control, Alternate;
  // Caps Lock swaps Plain and Shifted where this is set. The default lets the rows of other keys
  // leave it out.
  bool Letter = false;
  // NumLock swaps Plain and Shifted where this is set. For these keys Plain is the cursor key and
  // Shifted the digit.
  bool KeypadDigit = false;
};

constexpr Codes C(int character, int scan) { return Codes{character, scan}; }
// A code with character 0, which is still a code: X(0x3B) for F1 compares as 00/3b and never
// triggers the fallback in Wanted.
constexpr Codes X(int scan) { return Codes{0, scan}; }

// Derives a letter's four codes from its lower case and scan code. For 'c' with 0x2E they are
// 63/2e plain, 43/2e with Shift, 03/2e with Ctrl ('c' - 'a' + 1 = 3) and 00/2e with Alt. The final
// true marks the key for Caps Lock.
Key Letter(const char *code, char lower, SDL_Scancode scancode, int scan) {
  return Key{
      code,    scancode, C(lower, scan), C(lower - 'a' + 'A', scan), C(lower - 'a' + 1, scan),
      X(scan), true};
}

std::vector<Key> Golden() {
  std::vector<Key> keys = {
      Letter("KeyA", 'a', SDL_SCANCODE_A, 0x1E), Letter("KeyB", 'b', SDL_SCANCODE_B, 0x30),
      Letter("KeyC", 'c', SDL_SCANCODE_C, 0x2E), Letter("KeyD", 'd', SDL_SCANCODE_D, 0x20),
      Letter("KeyE", 'e', SDL_SCANCODE_E, 0x12), Letter("KeyF", 'f', SDL_SCANCODE_F, 0x21),
      Letter("KeyG", 'g', SDL_SCANCODE_G, 0x22), Letter("KeyH", 'h', SDL_SCANCODE_H, 0x23),
      Letter("KeyI", 'i', SDL_SCANCODE_I, 0x17), Letter("KeyJ", 'j', SDL_SCANCODE_J, 0x24),
      Letter("KeyK", 'k', SDL_SCANCODE_K, 0x25), Letter("KeyL", 'l', SDL_SCANCODE_L, 0x26),
      Letter("KeyM", 'm', SDL_SCANCODE_M, 0x32), Letter("KeyN", 'n', SDL_SCANCODE_N, 0x31),
      Letter("KeyO", 'o', SDL_SCANCODE_O, 0x18), Letter("KeyP", 'p', SDL_SCANCODE_P, 0x19),
      Letter("KeyQ", 'q', SDL_SCANCODE_Q, 0x10), Letter("KeyR", 'r', SDL_SCANCODE_R, 0x13),
      Letter("KeyS", 's', SDL_SCANCODE_S, 0x1F), Letter("KeyT", 't', SDL_SCANCODE_T, 0x14),
      Letter("KeyU", 'u', SDL_SCANCODE_U, 0x16), Letter("KeyV", 'v', SDL_SCANCODE_V, 0x2F),
      Letter("KeyW", 'w', SDL_SCANCODE_W, 0x11), Letter("KeyX", 'x', SDL_SCANCODE_X, 0x2D),
      Letter("KeyY", 'y', SDL_SCANCODE_Y, 0x15), Letter("KeyZ", 'z', SDL_SCANCODE_Z, 0x2C),
  };
  // The columns after the scancode are plain, Shift, Ctrl and Alt. No is entered where the
  // combination has no code of its own, as for Ctrl+1, which is then expected to give 31/02 like
  // the plain key. Rows that stop after four codes leave both lock flags false.
  const std::vector<Key> others = {
      {"Digit1", SDL_SCANCODE_1, C('1', 0x02), C('!', 0x02), No, X(0x78)},
      {"Digit2", SDL_SCANCODE_2, C('2', 0x03), C('@', 0x03), X(0x03), X(0x79)},
      {"Digit3", SDL_SCANCODE_3, C('3', 0x04), C('#', 0x04), No, X(0x7A)},
      {"Digit4", SDL_SCANCODE_4, C('4', 0x05), C('$', 0x05), No, X(0x7B)},
      {"Digit5", SDL_SCANCODE_5, C('5', 0x06), C('%', 0x06), No, X(0x7C)},
      {"Digit6", SDL_SCANCODE_6, C('6', 0x07), C('^', 0x07), C(0x1E, 0x07), X(0x7D)},
      {"Digit7", SDL_SCANCODE_7, C('7', 0x08), C('&', 0x08), No, X(0x7E)},
      {"Digit8", SDL_SCANCODE_8, C('8', 0x09), C('*', 0x09), No, X(0x7F)},
      {"Digit9", SDL_SCANCODE_9, C('9', 0x0A), C('(', 0x0A), No, X(0x80)},
      {"Digit0", SDL_SCANCODE_0, C('0', 0x0B), C(')', 0x0B), No, X(0x81)},
      {"Minus", SDL_SCANCODE_MINUS, C('-', 0x0C), C('_', 0x0C), C(0x1F, 0x0C), X(0x82)},
      {"Equal", SDL_SCANCODE_EQUALS, C('=', 0x0D), C('+', 0x0D), No, X(0x83)},
      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET, C('[', 0x1A), C('{', 0x1A), C(0x1B, 0x1A), X(0x1A)},
      {"BracketRight", SDL_SCANCODE_RIGHTBRACKET, C(']', 0x1B), C('}', 0x1B), C(0x1D, 0x1B),
       X(0x1B)},
      {"Semicolon", SDL_SCANCODE_SEMICOLON, C(';', 0x27), C(':', 0x27), No, X(0x27)},
      {"Quote", SDL_SCANCODE_APOSTROPHE, C('\'', 0x28), C('"', 0x28), No, X(0x28)},
      {"Backquote", SDL_SCANCODE_GRAVE, C('`', 0x29), C('~', 0x29), No, X(0x29)},
      {"Backslash", SDL_SCANCODE_BACKSLASH, C('\\', 0x2B), C('|', 0x2B), C(0x1C, 0x2B), X(0x2B)},
      {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH, C('\\', 0x56), C('|', 0x56), No, No},
      {"Comma", SDL_SCANCODE_COMMA, C(',', 0x33), C('<', 0x33), No, X(0x33)},
      {"Period", SDL_SCANCODE_PERIOD, C('.', 0x34), C('>', 0x34), No, X(0x34)},
      {"Slash", SDL_SCANCODE_SLASH, C('/', 0x35), C('?', 0x35), No, X(0x35)},
      {"Space", SDL_SCANCODE_SPACE, C(' ', 0x39), C(' ', 0x39), C(' ', 0x39), C(' ', 0x39)},
      {"Escape", SDL_SCANCODE_ESCAPE, C(27, 0x01), C(27, 0x01), C(27, 0x01), No},
      {"Enter", SDL_SCANCODE_RETURN, C(13, 0x1C), C(13, 0x1C), C(10, 0x1C), No},
      {"Backspace", SDL_SCANCODE_BACKSPACE, C(8, 0x0E), C(8, 0x0E), C(0x7F, 0x0E), No},
      {"Tab", SDL_SCANCODE_TAB, C(9, 0x0F), X(0x0F), No, No},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER, C(13, 0x1C), C(13, 0x1C), C(10, 0x1C), No},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS, C('-', 0x4A), C('-', 0x4A), No, No},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS, C('+', 0x4E), C('+', 0x4E), No, No},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY, C('*', 0x37), C('*', 0x37), No, No},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE, C('/', 0x35), C('/', 0x35), No, No},
      {"F1", SDL_SCANCODE_F1, X(0x3B), X(0x54), X(0x5E), X(0x68)},
      {"F2", SDL_SCANCODE_F2, X(0x3C), X(0x55), X(0x5F), X(0x69)},
      {"F3", SDL_SCANCODE_F3, X(0x3D), X(0x56), X(0x60), X(0x6A)},
      {"F4", SDL_SCANCODE_F4, X(0x3E), X(0x57), X(0x61), X(0x6B)},
      {"F5", SDL_SCANCODE_F5, X(0x3F), X(0x58), X(0x62), X(0x6C)},
      {"F6", SDL_SCANCODE_F6, X(0x40), X(0x59), X(0x63), X(0x6D)},
      {"F7", SDL_SCANCODE_F7, X(0x41), X(0x5A), X(0x64), X(0x6E)},
      {"F8", SDL_SCANCODE_F8, X(0x42), X(0x5B), X(0x65), X(0x6F)},
      {"F9", SDL_SCANCODE_F9, X(0x43), X(0x5C), X(0x66), X(0x70)},
      {"F10", SDL_SCANCODE_F10, X(0x44), X(0x5D), X(0x67), X(0x71)},
      {"F11", SDL_SCANCODE_F11, X(0x85), X(0x87), X(0x89), X(0x8B)},
      {"F12", SDL_SCANCODE_F12, X(0x86), X(0x88), X(0x8A), X(0x8C)},
      {"Home", SDL_SCANCODE_HOME, X(0x47), X(0x47), X(0x77), No},
      {"ArrowUp", SDL_SCANCODE_UP, X(0x48), X(0x48), X(0x8D), No},
      {"PageUp", SDL_SCANCODE_PAGEUP, X(0x49), X(0x49), X(0x84), No},
      {"ArrowLeft", SDL_SCANCODE_LEFT, X(0x4B), X(0x4B), X(0x73), No},
      {"ArrowRight", SDL_SCANCODE_RIGHT, X(0x4D), X(0x4D), X(0x74), No},
      {"End", SDL_SCANCODE_END, X(0x4F), X(0x4F), X(0x75), No},
      {"ArrowDown", SDL_SCANCODE_DOWN, X(0x50), X(0x50), X(0x91), No},
      {"PageDown", SDL_SCANCODE_PAGEDOWN, X(0x51), X(0x51), X(0x76), No},
      {"Insert", SDL_SCANCODE_INSERT, X(0x52), X(0x52), X(0x92), No},
      {"Delete", SDL_SCANCODE_DELETE, X(0x53), X(0x53), X(0x93), No},
      // The keypad's digit keys: a cursor key unlocked, their digit locked.
      {"Numpad1", SDL_SCANCODE_KP_1, X(0x4F), C('1', 0x4F), No, No, false, true},
      {"Numpad2", SDL_SCANCODE_KP_2, X(0x50), C('2', 0x50), No, No, false, true},
      {"Numpad3", SDL_SCANCODE_KP_3, X(0x51), C('3', 0x51), No, No, false, true},
      {"Numpad4", SDL_SCANCODE_KP_4, X(0x4B), C('4', 0x4B), No, No, false, true},
      {"Numpad5", SDL_SCANCODE_KP_5, X(0x4C), C('5', 0x4C), No, No, false, true},
      {"Numpad6", SDL_SCANCODE_KP_6, X(0x4D), C('6', 0x4D), No, No, false, true},
      {"Numpad7", SDL_SCANCODE_KP_7, X(0x47), C('7', 0x47), No, No, false, true},
      {"Numpad8", SDL_SCANCODE_KP_8, X(0x48), C('8', 0x48), No, No, false, true},
      {"Numpad9", SDL_SCANCODE_KP_9, X(0x49), C('9', 0x49), No, No, false, true},
      {"Numpad0", SDL_SCANCODE_KP_0, X(0x52), C('0', 0x52), No, No, false, true},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD, X(0x53), C('.', 0x53), No, No, false, true},
  };
  keys.insert(keys.end(), others.begin(), others.end());
  return keys;
}

// One combination of modifiers and locks, kept apart from SDL's bits and the page's bits so that
// both translations are driven from the same row.
struct Held {
  const char *Name;
  bool Shift, Control, Alt, CapsLock, NumLock;
};

// Besides the single keys, the pairs settle precedence: Ctrl+Alt shows that Alt wins, Shift+Ctrl
// that a key without a Ctrl code falls back to its shifted one, a lock with Shift that the two
// cancel, and both locks together that each acts on its own group of keys.
constexpr Held States[] = {
    {"plain", false, false, false, false, false},
    {"Shift", true, false, false, false, false},
    {"Ctrl", false, true, false, false, false},
    {"Alt", false, false, true, false, false},
    {"Ctrl+Alt", false, true, true, false, false},
    {"Shift+Ctrl", true, true, false, false, false},
    {"Caps Lock", false, false, false, true, false},
    {"Caps Lock+Shift", true, false, false, true, false},
    {"NumLock", false, false, false, false, true},
    {"NumLock+Shift", true, false, false, false, true},
    {"NumLock+Caps Lock", false, false, false, true, true},
};

// What the golden table says the key gives with these held.
Codes Wanted(const Key &key, const Held &held) {
  // A lock counts just for its own group: Caps Lock leaves the digit row alone, and NumLock leaves
  // letters alone.
  const bool locked = (key.Letter && held.CapsLock) || (key.KeypadDigit && held.NumLock);
  // The inequality is an exclusive or. Caps Lock with A gives 41/1e, Caps Lock and Shift give
  // 61/1e again, and Numpad7 gives 37/47 with NumLock but 00/47 with NumLock and Shift.
  const Codes base = locked != held.Shift ? key.Shifted : key.Plain;
  // Alt is asked first, so Ctrl+Alt+A is 00/1e and not 01/1e.
  const Codes chosen = held.Alt ? key.Alternate : held.Control ? key.Control : base;
  // The fallback goes straight to base and does not try Ctrl after Alt: Ctrl+Alt+Enter has no Alt
  // code and so gives the plain 0d/1c, not Ctrl's 0a/1c. Shift+Ctrl+Tab gives the shifted 00/0f.
  return chosen.Character < 0 ? base : chosen;
}

// Both sides of a comparison go through this text, so a failure prints the pair in the form 61/1e
// and a single check covers character and scan code.
std::string Show(int character, int scan) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x/%02x", character, scan);
  return text;
}

TEST(PcKeyGolden, EveryKeyInEveryStateInTheWindowAndOnThePage) {
  for (const Key &key : Golden()) {
    for (const Held &held : States) {
      // The loops run through many combinations with the same checks, so the trace is what tells
      // which key and state failed.
      SCOPED_TRACE(std::string(key.Code) + " " + held.Name);
      const Codes wanted = Wanted(key, held);
      // SDL's bits for the held keys. The left-hand Shift, Ctrl and Alt stand for their kind.
      std::uint16_t modifiers = 0;
      modifiers |= held.Shift ? KMOD_LSHIFT : 0;
      modifiers |= held.Control ? KMOD_LCTRL : 0;
      modifiers |= held.Alt ? KMOD_LALT : 0;
      modifiers |= held.CapsLock ? KMOD_CAPS : 0;
      modifiers |= held.NumLock ? KMOD_NUM : 0;
      // The same state in the page's own bits, which must be built separately because the two
      // translations take different sets of flags.
      unsigned web = 0;
      web |= held.Shift ? pc::WebShift : 0U;
      web |= held.Control ? pc::WebControl : 0U;
      web |= held.Alt ? pc::WebAlt : 0U;
      web |= held.CapsLock ? pc::WebCapsLock : 0U;
      web |= held.NumLock ? pc::WebNumLock : 0U;

      const pc::KeyMeaning window = pc::TranslateKey(key.Scancode, modifiers);
      // The window keeps Alt+Enter for full screen.
      const bool fullScreen =
          held.Alt && !held.Control &&
          (key.Scancode == SDL_SCANCODE_RETURN || key.Scancode == SDL_SCANCODE_KP_ENTER);
      // Ctrl+Alt+Enter is not taken for full screen and goes on to the comparison below, where the
      // fallback makes it 0d/1c.
      if (fullScreen) {
        EXPECT_EQ(window.Action, pc::KeyAction::ToggleFullscreen);
      } else {
        // The stroke is worth comparing only when the action is a stroke, so a mismatch ends the
        // whole test here, leaving later keys unchecked.
        ASSERT_EQ(window.Action, pc::KeyAction::Stroke) << "window";
        EXPECT_EQ(Show(window.Stroke.Character, window.Stroke.Scan),
                  Show(wanted.Character, wanted.Scan))
            << "window";
      }

      const pc::WebKey page = pc::TranslateWebKey(key.Code, web);
      // The page takes Ctrl+C for Ctrl-Break, as a terminal does.
      if (std::string(key.Code) == "KeyC" && held.Control && !held.Alt) {
        // This holds for Shift+Ctrl+C too. Ctrl+Alt+C stays a stroke, 00/2e, since Alt goes before
        // Ctrl.
        EXPECT_EQ(page.Action, pc::WebKey::Kind::CtrlBreak);
        // There is no stroke to compare on the page. The window has already been checked above,
        // where Ctrl+C is the ordinary stroke 03/2e.
        continue;
      }
      ASSERT_EQ(page.Action, pc::WebKey::Kind::Stroke) << "page";
      EXPECT_EQ(Show(page.Stroke.Character, page.Stroke.Scan), Show(wanted.Character, wanted.Scan))
          << "page";
    }
  }
}

// Pause and Scroll Lock give nothing of their own; with Ctrl, Ctrl-Break.
TEST(PcKeyGolden, PauseAndScrollLockBreakWithCtrlOnly) {
  // Each pair ties the page's name of a key to its SDL scancode, so one body checks both
  // translations.
  for (const auto &[code, scancode] :
       {std::pair{"Pause", SDL_SCANCODE_PAUSE}, std::pair{"ScrollLock", SDL_SCANCODE_SCROLLLOCK}}) {
    SCOPED_TRACE(code);
    for (const Held &held : States) {
      SCOPED_TRACE(held.Name);
      // Shift, Alt and NumLock are passed along to show that they neither cause a break nor
      // prevent one.
      const std::uint16_t modifiers = (held.Control ? KMOD_LCTRL : 0) |
                                      (held.Shift ? KMOD_LSHIFT : 0) | (held.Alt ? KMOD_LALT : 0) |
                                      (held.NumLock ? KMOD_NUM : 0);
      const unsigned web = (held.Control ? pc::WebControl : 0U) | (held.Shift ? pc::WebShift : 0U) |
                           (held.Alt ? pc::WebAlt : 0U) | (held.NumLock ? pc::WebNumLock : 0U);
      // Control alone decides the expected action, so Ctrl+Alt and Shift+Ctrl must break as well,
      // while Alt or Shift without it must give nothing.
      EXPECT_EQ(pc::TranslateKey(scancode, modifiers).Action,
                held.Control ? pc::KeyAction::CtrlBreak : pc::KeyAction::None);
      EXPECT_EQ(pc::TranslateWebKey(code, web).Action,
                held.Control ? pc::WebKey::Kind::CtrlBreak : pc::WebKey::Kind::None);
    }
  }
}

}  // namespace
