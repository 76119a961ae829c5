// The page's keys: each KeyboardEvent.code with its modifiers gives the
// keystroke the PC keyboard table gives that key.
#include "web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::WebKey;

// One row of the table: the input code and modifier bits, then the expected result. Stroke is
// compared only when Action is a keystroke, so the other rows leave it empty.
struct KeyCase {
  const char *Code;
  unsigned Modifiers;
  WebKey::Kind Action;
  pc::KeyStroke Stroke;
};

// Short names for the table. In the test the bare Stroke is this kind, while c.Stroke is the
// keystroke held by the row.
constexpr auto Stroke = WebKey::Kind::Stroke;
constexpr auto Break = WebKey::Kind::CtrlBreak;
constexpr auto None = WebKey::Kind::None;

// clang-format off
const KeyCase Cases[] = {
    {"KeyA", 0, Stroke, {'a', 0x1E}},
    {"KeyZ", pc::WebShift, Stroke, {'Z', 0x2C}},
    {"KeyQ", pc::WebCapsLock, Stroke, {'Q', 0x10}},
    {"KeyQ", pc::WebCapsLock | pc::WebShift, Stroke, {'q', 0x10}},
    {"KeyX", pc::WebControl, Stroke, {24, 0x2D}},
    {"KeyX", pc::WebAlt, Stroke, {0, 0x2D}},
    {"Digit1", 0, Stroke, {'1', 0x02}},
    {"Digit0", pc::WebShift, Stroke, {')', 0x0B}},
    {"Digit1", pc::WebShift | pc::WebCapsLock, Stroke, {'!', 0x02}},  // Caps Lock turns letters only
    {"Digit1", pc::WebControl, Stroke, {'1', 0x02}},  // no code for Ctrl+1: the key itself
    {"F1", 0, Stroke, {0, 0x3B}},
    {"F10", pc::WebShift, Stroke, {0, 0x5D}},
    {"F12", 0, Stroke, {0, 0x86}},
    {"F13", 0, None, {}},
    {"F0", 0, None, {}},
    {"Enter", 0, Stroke, {13, 0x1C}},
    {"Escape", 0, Stroke, {27, 0x01}},
    {"Space", 0, Stroke, {' ', 0x39}},
    {"Backquote", pc::WebShift, Stroke, {'~', 0x29}},
    {"ArrowLeft", 0, Stroke, {0, 0x4B}},
    {"Delete", pc::WebControl, Stroke, {0, 0x93}},
    {"Numpad7", pc::WebNumLock, Stroke, {'7', 0x47}},
    {"Numpad7", 0, Stroke, {0, 0x47}},
    {"Numpad7", pc::WebNumLock | pc::WebShift, Stroke, {0, 0x47}},
    {"NumpadEnter", 0, Stroke, {13, 0x1C}},
    {"Pause", pc::WebControl, Break, {}},
    {"ScrollLock", pc::WebControl, Break, {}},
    {"KeyC", pc::WebControl, Break, {}},
    {"KeyC", pc::WebControl | pc::WebAlt, Stroke, {0, 0x2E}},
    {"KeyC", 0, Stroke, {'c', 0x2E}},
    {"Pause", 0, None, {}},
    {"ShiftLeft", pc::WebShift, None, {}},
    {"ControlLeft", pc::WebControl, None, {}},
    {"CapsLock", pc::WebCapsLock, None, {}},
    {"", 0, None, {}},
    {"Key", 0, None, {}},
    {"KeyAA", 0, None, {}},
};
// clang-format on

TEST(WebKeysTest, EachCodeGivesThePcKeystroke) {
  for (const KeyCase &c : Cases) {
    const WebKey key = pc::TranslateWebKey(c.Code, c.Modifiers);
    // The modifiers belong in the label because a code can have several rows: KeyC is a break with
    // Control, a character-less stroke with Control and Alt, and plain 'c' without either.
    const std::string what = std::string(c.Code) + " with modifiers " + std::to_string(c.Modifiers);
    EXPECT_EQ(key.Action, c.Action) << what;
    if (c.Action == Stroke) {
      // Both halves are needed: F1 and ArrowLeft share character 0 and differ only in scan code,
      // while 'Q' and 'q' share scan code 0x10 and differ only in character.
      EXPECT_EQ(key.Stroke.Character, c.Stroke.Character) << what;
      EXPECT_EQ(key.Stroke.Scan, c.Stroke.Scan) << what;
    }
  }
}

}  // namespace
