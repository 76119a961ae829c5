#include "web_keys.h"

#include <array>

namespace pc {

namespace {

// The positions of the PC keys that are not in one of the runs (letters,
// digits, F1..F12).
struct KeyPosition {
  std::string_view Code;
  PcKey Pc;
};

constexpr std::array Positions{
    KeyPosition{"Minus", PcKey::Minus},
    KeyPosition{"Equal", PcKey::Equals},
    KeyPosition{"BracketLeft", PcKey::LeftBracket},
    KeyPosition{"BracketRight", PcKey::RightBracket},
    KeyPosition{"Semicolon", PcKey::Semicolon},
    KeyPosition{"Quote", PcKey::Apostrophe},
    KeyPosition{"Backquote", PcKey::Grave},
    KeyPosition{"Backslash", PcKey::Backslash},
    KeyPosition{"IntlBackslash", PcKey::NonUsBackslash},
    KeyPosition{"Comma", PcKey::Comma},
    KeyPosition{"Period", PcKey::Period},
    KeyPosition{"Slash", PcKey::Slash},
    KeyPosition{"Space", PcKey::Space},
    KeyPosition{"Escape", PcKey::Escape},
    KeyPosition{"Enter", PcKey::Enter},
    KeyPosition{"Backspace", PcKey::Backspace},
    KeyPosition{"Tab", PcKey::Tab},
    KeyPosition{"NumpadEnter", PcKey::KeypadEnter},
    KeyPosition{"NumpadSubtract", PcKey::KeypadMinus},
    KeyPosition{"NumpadAdd", PcKey::KeypadPlus},
    KeyPosition{"NumpadMultiply", PcKey::KeypadMultiply},
    KeyPosition{"NumpadDivide", PcKey::KeypadDivide},
    KeyPosition{"Home", PcKey::Home},
    KeyPosition{"ArrowUp", PcKey::Up},
    KeyPosition{"PageUp", PcKey::PageUp},
    KeyPosition{"ArrowLeft", PcKey::Left},
    KeyPosition{"ArrowRight", PcKey::Right},
    KeyPosition{"End", PcKey::End},
    KeyPosition{"ArrowDown", PcKey::Down},
    KeyPosition{"PageDown", PcKey::PageDown},
    KeyPosition{"Insert", PcKey::Insert},
    KeyPosition{"Delete", PcKey::Delete},
};

// The keypad's digit keys: with NumLock (or Shift without it) their digit,
// else the cursor key they double as, which has the same scan code.
struct KeypadKey {
  std::string_view Code;
  char Digit;
  std::uint8_t Scan;
};

constexpr std::array Keypad{
    KeypadKey{"Numpad7", '7', 0x47},       KeypadKey{"Numpad8", '8', 0x48},
    KeypadKey{"Numpad9", '9', 0x49},       KeypadKey{"Numpad4", '4', 0x4B},
    KeypadKey{"Numpad5", '5', 0x4C},       KeypadKey{"Numpad6", '6', 0x4D},
    KeypadKey{"Numpad1", '1', 0x4F},       KeypadKey{"Numpad2", '2', 0x50},
    KeypadKey{"Numpad3", '3', 0x51},       KeypadKey{"Numpad0", '0', 0x52},
    KeypadKey{"NumpadDecimal", '.', 0x53},
};

// The n-th of a run of codes named prefix + one character of names.
bool InRun(std::string_view code, std::string_view prefix, std::string_view names, int &n) {
  if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) {
    return false;
  }
  const std::size_t at = names.find(code.back());
  n = static_cast<int>(at);
  return at != std::string_view::npos;
}

bool FindPcKey(std::string_view code, PcKey &key) {
  int n = 0;
  if (InRun(code, "Key", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", n)) {
    key = KeyAfter(PcKey::A, n);
    return true;
  }
  if (InRun(code, "Digit", "1234567890", n)) {
    key = KeyAfter(PcKey::Digit1, n);
    return true;
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int number = 0;
    for (const char digit : code.substr(1)) {
      if (digit < '0' || digit > '9') {
        return false;
      }
      number = number * 10 + (digit - '0');
    }
    if (number >= 1 && number <= 12 && code[1] != '0') {
      key = KeyAfter(PcKey::F1, number - 1);
      return true;
    }
    return false;
  }
  for (const KeyPosition &position : Positions) {
    if (position.Code == code) {
      key = position.Pc;
      return true;
    }
  }
  return false;
}

WebKey Stroke(KeyStroke key) { return WebKey{WebKey::Kind::Stroke, key}; }

}  // namespace

WebKey TranslateWebKey(std::string_view code, unsigned modifiers) {
  const bool shift = (modifiers & WebShift) != 0;
  const bool control = (modifiers & WebControl) != 0;
  const bool alt = (modifiers & WebAlt) != 0;

  // A page cannot see Break itself: Ctrl+Pause comes as Pause with Ctrl
  // held. Ctrl+C breaks off too, as in a terminal.
  if (control && (code == "Pause" || code == "ScrollLock" || (code == "KeyC" && !alt))) {
    return WebKey{WebKey::Kind::CtrlBreak, {}};
  }

  for (const KeypadKey &key : Keypad) {
    if (key.Code == code) {
      const bool digits = ((modifiers & WebNumLock) != 0) != shift;
      return Stroke(digits ? KeyStroke{static_cast<std::uint8_t>(key.Digit), key.Scan}
                           : KeyStroke{0, key.Scan});
    }
  }

  PcKey pcKey{};
  if (!FindPcKey(code, pcKey)) {
    return {};
  }
  const PcKeyCodes &codes = CodesOf(pcKey);
  const bool letter = pcKey >= PcKey::A && pcKey <= PcKey::Z;
  // Caps Lock turns letters only, and Shift turns them back.
  const bool shifted = letter && (modifiers & WebCapsLock) != 0 ? !shift : shift;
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
