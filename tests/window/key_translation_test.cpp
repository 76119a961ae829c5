// Keys pressed in the window as the PC keyboard service would report them.
#include "key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::KeyAction;
using pc::KeyStroke;
using pc::TranslateKey;

// One key press and the keystroke it must give. Name also becomes the end of the test's name, so
// it must be unique within the table and hold only letters, digits or underscores.
struct StrokeCase {
  std::string Name;
  SDL_Scancode Key;
  std::uint16_t Modifiers;
  KeyStroke Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StrokeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const StrokeCase &c, std::ostream *out) { *out << c.Name; }

// Carries no state; it only ties the parameter type to the suite. The table's tests run under
// Table/KeyStrokes, apart from the plain KeyStrokes test further down.
class KeyStrokes : public testing::TestWithParam<StrokeCase> {};

TEST_P(KeyStrokes, GiveTheBiosCharacterAndScanCode) {
  const StrokeCase &c = GetParam();
  const pc::KeyMeaning meaning = TranslateKey(c.Key, c.Modifiers);
  // Stops here on any other action, since the character and scan code are expected only of a
  // keystroke.
  ASSERT_EQ(meaning.Action, KeyAction::Stroke);
  EXPECT_EQ(meaning.Stroke.Character, c.Expected.Character);
  EXPECT_EQ(meaning.Stroke.Scan, c.Expected.Scan);
}

// No modifier held, in the integer type that the rows use. This is not KeyAction::None, which the
// second table always writes in full.
constexpr std::uint16_t None = KMOD_NONE;

// The rows pin down how modifiers combine. Shift and Caps Lock cancel each other on letters, and
// Shift and Num Lock do so on keypad digits: Num Lock alone gives '7', with Shift it gives Home.
// Alt wins over Shift, and a combination without a code of its own falls back to the plain key, as
// Ctrl+1 does to '1'. Ctrl+C is an ordinary keystroke here, with character 3, not a break. The
// function at the end names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyStrokes,
    testing::Values(
        StrokeCase{"a", SDL_SCANCODE_A, None, {'a', 0x1E}},
        StrokeCase{"ShiftA", SDL_SCANCODE_A, KMOD_LSHIFT, {'A', 0x1E}},
        StrokeCase{"RightShiftZ", SDL_SCANCODE_Z, KMOD_RSHIFT, {'Z', 0x2C}},
        StrokeCase{"CapsLockA", SDL_SCANCODE_A, KMOD_CAPS, {'A', 0x1E}},
        StrokeCase{"CapsLockShiftA", SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, {'a', 0x1E}},
        StrokeCase{"CapsLockLeavesDigits", SDL_SCANCODE_1, KMOD_CAPS, {'1', 0x02}},
        StrokeCase{"CtrlA", SDL_SCANCODE_A, KMOD_LCTRL, {1, 0x1E}},
        StrokeCase{"CtrlCIsAnOrdinaryKey", SDL_SCANCODE_C, KMOD_RCTRL, {3, 0x2E}},
        StrokeCase{"CtrlZ", SDL_SCANCODE_Z, KMOD_LCTRL, {26, 0x2C}},
        StrokeCase{"CtrlShiftA", SDL_SCANCODE_A, KMOD_LCTRL | KMOD_LSHIFT, {1, 0x1E}},
        StrokeCase{"AltQ", SDL_SCANCODE_Q, KMOD_LALT, {0, 0x10}},
        StrokeCase{"One", SDL_SCANCODE_1, None, {'1', 0x02}},
        StrokeCase{"ShiftOne", SDL_SCANCODE_1, KMOD_LSHIFT, {'!', 0x02}},
        StrokeCase{"Zero", SDL_SCANCODE_0, None, {'0', 0x0B}},
        StrokeCase{"ShiftTwo", SDL_SCANCODE_2, KMOD_LSHIFT, {'@', 0x03}},
        StrokeCase{"AltOne", SDL_SCANCODE_1, KMOD_LALT, {0, 0x78}},
        StrokeCase{"AltShiftOneIsAltOne", SDL_SCANCODE_1, KMOD_LALT | KMOD_LSHIFT, {0, 0x78}},
        StrokeCase{"AltSemicolon", SDL_SCANCODE_SEMICOLON, KMOD_LALT, {0, 0x27}},
        StrokeCase{
            "AltEscapeHasNoCodeSoCountsAsEscape", SDL_SCANCODE_ESCAPE, KMOD_LALT, {27, 0x01}},
        StrokeCase{"CtrlTwoIsNul", SDL_SCANCODE_2, KMOD_LCTRL, {0, 0x03}},
        StrokeCase{"CtrlOneHasNoCodeSoCountsAsOne", SDL_SCANCODE_1, KMOD_LCTRL, {'1', 0x02}},
        StrokeCase{"ShiftMinus", SDL_SCANCODE_MINUS, KMOD_LSHIFT, {'_', 0x0C}},
        StrokeCase{"Semicolon", SDL_SCANCODE_SEMICOLON, None, {';', 0x27}},
        StrokeCase{"ShiftApostrophe", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, {'"', 0x28}},
        StrokeCase{"Grave", SDL_SCANCODE_GRAVE, None, {'`', 0x29}},
        StrokeCase{"ShiftBackslash", SDL_SCANCODE_BACKSLASH, KMOD_LSHIFT, {'|', 0x2B}},
        StrokeCase{"ShiftSlash", SDL_SCANCODE_SLASH, KMOD_LSHIFT, {'?', 0x35}},
        StrokeCase{"Space", SDL_SCANCODE_SPACE, None, {' ', 0x39}},
        StrokeCase{"Enter", SDL_SCANCODE_RETURN, None, {13, 0x1C}},
        StrokeCase{"CtrlEnter", SDL_SCANCODE_RETURN, KMOD_LCTRL, {10, 0x1C}},
        StrokeCase{"Escape", SDL_SCANCODE_ESCAPE, None, {27, 0x01}},
        StrokeCase{"Tab", SDL_SCANCODE_TAB, None, {9, 0x0F}},
        StrokeCase{"ShiftTab", SDL_SCANCODE_TAB, KMOD_LSHIFT, {0, 0x0F}},
        StrokeCase{"Backspace", SDL_SCANCODE_BACKSPACE, None, {8, 0x0E}},
        StrokeCase{"F1", SDL_SCANCODE_F1, None, {0, 0x3B}},
        StrokeCase{"F10", SDL_SCANCODE_F10, None, {0, 0x44}},
        StrokeCase{"ShiftF1", SDL_SCANCODE_F1, KMOD_LSHIFT, {0, 0x54}},
        StrokeCase{"CtrlF1", SDL_SCANCODE_F1, KMOD_LCTRL, {0, 0x5E}},
        StrokeCase{"AltF10", SDL_SCANCODE_F10, KMOD_LALT, {0, 0x71}},
        StrokeCase{"F11", SDL_SCANCODE_F11, None, {0, 0x85}},
        StrokeCase{"F12", SDL_SCANCODE_F12, None, {0, 0x86}},
        StrokeCase{"Up", SDL_SCANCODE_UP, None, {0, 0x48}},
        StrokeCase{"Down", SDL_SCANCODE_DOWN, None, {0, 0x50}},
        StrokeCase{"Left", SDL_SCANCODE_LEFT, None, {0, 0x4B}},
        StrokeCase{"Right", SDL_SCANCODE_RIGHT, None, {0, 0x4D}},
        StrokeCase{"ShiftRightIsRight", SDL_SCANCODE_RIGHT, KMOD_LSHIFT, {0, 0x4D}},
        StrokeCase{"CtrlLeft", SDL_SCANCODE_LEFT, KMOD_LCTRL, {0, 0x73}},
        StrokeCase{"Home", SDL_SCANCODE_HOME, None, {0, 0x47}},
        StrokeCase{"End", SDL_SCANCODE_END, None, {0, 0x4F}},
        StrokeCase{"PageUp", SDL_SCANCODE_PAGEUP, None, {0, 0x49}},
        StrokeCase{"PageDown", SDL_SCANCODE_PAGEDOWN, None, {0, 0x51}},
        StrokeCase{"Insert", SDL_SCANCODE_INSERT, None, {0, 0x52}},
        StrokeCase{"Delete", SDL_SCANCODE_DELETE, None, {0, 0x53}},
        StrokeCase{"Keypad7WithNumLock", SDL_SCANCODE_KP_7, KMOD_NUM, {'7', 0x47}},
        StrokeCase{"Keypad7IsHomeWithout", SDL_SCANCODE_KP_7, None, {0, 0x47}},
        StrokeCase{"Keypad7ShiftedIsHome", SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT, {0, 0x47}},
        StrokeCase{"Keypad7ShiftedWithout", SDL_SCANCODE_KP_7, KMOD_LSHIFT, {'7', 0x47}},
        StrokeCase{"KeypadPeriodIsDelete", SDL_SCANCODE_KP_PERIOD, None, {0, 0x53}},
        StrokeCase{"Keypad0WithNumLock", SDL_SCANCODE_KP_0, KMOD_NUM, {'0', 0x52}},
        StrokeCase{"KeypadMinus", SDL_SCANCODE_KP_MINUS, None, {'-', 0x4A}},
        StrokeCase{"KeypadEnter", SDL_SCANCODE_KP_ENTER, None, {13, 0x1C}}),
    [](const testing::TestParamInfo<StrokeCase> &info) { return info.param.Name; });

// Every letter, by its row of the keyboard: scan codes run along each row.
TEST(KeyStrokes, LettersFollowTheRowsOfTheKeyboard) {
  // A run of neighbouring keys, left to right, and the scan code of the first. The three runs
  // cover all 26 letters: q to p is 0x10 to 0x19, a to l is 0x1E to 0x26, and z to m is 0x2C to
  // 0x32.
  struct Row {
    const char *Letters;
    std::uint8_t FirstScan;
  };
  for (const Row row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C}}) {
    std::uint8_t scan = row.FirstScan;
    // The letter and its scan code advance together, so the order of the letters in the string
    // matters.
    for (const char *letter = row.Letters; *letter != '\0'; ++letter, ++scan) {
      // SDL numbers its letter keys alphabetically without gaps, so the distance from 'a' finds
      // the key: 'e' is SDL_SCANCODE_A + 4. The PC scan codes follow the keyboard rows instead,
      // which is why they are counted separately.
      const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (*letter - 'a'));
      const KeyStroke plain = TranslateKey(key, None).Stroke;
      const KeyStroke control = TranslateKey(key, KMOD_LCTRL).Stroke;
      EXPECT_EQ(plain.Character, *letter) << *letter;
      EXPECT_EQ(plain.Scan, scan) << *letter;
      // Control turns a letter into its place in the alphabet, counted from 1: 'c' gives 3 and 'q'
      // gives 17. The scan code stays that of the plain key.
      EXPECT_EQ(control.Character, *letter - 'a' + 1) << *letter;
      EXPECT_EQ(control.Scan, scan) << *letter;
    }
  }
}

// A key press that must not reach the program as a keystroke, and what it means instead. The rules
// for Name are those of StrokeCase.
struct ActionCase {
  std::string Name;
  SDL_Scancode Key;
  std::uint16_t Modifiers;
  KeyAction Expected;
};

// The counterpart of the overload above: each parameter type needs its own to be printed by name.
void PrintTo(const ActionCase &c, std::ostream *out) { *out << c.Name; }

// A fixture of its own, because a parameterised suite takes a single parameter type and these rows
// expect an action, not a keystroke.
class KeyActions : public testing::TestWithParam<ActionCase> {};

TEST_P(KeyActions, AreNoKeystroke) {
  const ActionCase &c = GetParam();
  // Only the action is compared; the rows say nothing about the stroke that comes with it.
  EXPECT_EQ(TranslateKey(c.Key, c.Modifiers).Action, c.Expected);
}

// Modifiers decide several of these. Pause and Scroll Lock mean nothing alone but become a break
// with Ctrl, from either side of the keyboard. Enter toggles full screen only with Alt; the first
// table has it as a keystroke when plain or with Ctrl. Print Screen takes a screenshot with or
// without Alt. The rows for Shift, Ctrl and Alt themselves pass the key's own modifier bit too, so
// that bit must not turn the press into something else.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyActions,
    testing::Values(
        // SDL reports modifiers and locks pressed alone as keys of their own.
        ActionCase{"LeftShift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyAction::None},
        ActionCase{"RightCtrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, KeyAction::None},
        ActionCase{"LeftAlt", SDL_SCANCODE_LALT, KMOD_LALT, KeyAction::None},
        ActionCase{"AltGr", SDL_SCANCODE_RALT, KMOD_RALT, KeyAction::None},
        ActionCase{"Super", SDL_SCANCODE_LGUI, KMOD_LGUI, KeyAction::None},
        ActionCase{"CapsLock", SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, KeyAction::None},
        ActionCase{"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, KeyAction::None},
        ActionCase{"ScrollLock", SDL_SCANCODE_SCROLLLOCK, None, KeyAction::None},
        ActionCase{"Pause", SDL_SCANCODE_PAUSE, None, KeyAction::None},
        ActionCase{"MediaKey", SDL_SCANCODE_AUDIOPLAY, None, KeyAction::None},
        ActionCase{"CtrlPause", SDL_SCANCODE_PAUSE, KMOD_LCTRL, KeyAction::CtrlBreak},
        ActionCase{"CtrlScrollLock", SDL_SCANCODE_SCROLLLOCK, KMOD_RCTRL, KeyAction::CtrlBreak},
        ActionCase{"AltEnter", SDL_SCANCODE_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen},
        ActionCase{"AltKeypadEnter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, KeyAction::ToggleFullscreen},
        ActionCase{"PrintScreen", SDL_SCANCODE_PRINTSCREEN, None, KeyAction::Screenshot},
        ActionCase{"AltPrintScreen", SDL_SCANCODE_PRINTSCREEN, KMOD_LALT, KeyAction::Screenshot}),
    [](const testing::TestParamInfo<ActionCase> &info) { return info.param.Name; });

}  // namespace
