// Where each PC key sits on a US keyboard, by the two names a screen's key
// events give a position: its USB HID usage (keyboard page), which SDL's
// scancodes are, and its KeyboardEvent.code, which a web page is given. A
// key's position, not its character, chooses the PC key, so the codes are
// the same whatever layout the user has; a position not listed is a key the
// PC keyboard lacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc_keyboard.h"

namespace pc {

struct PcKeyPosition {
  PcKey Key;
  std::uint8_t Usage;
  std::string_view Code;
};

// In the order of PcKey.
// clang-format off
inline constexpr std::array<PcKeyPosition, static_cast<std::size_t>(PcKey::Count)> PcKeyPositions{{
    {PcKey::A, 0x04, "KeyA"}, {PcKey::B, 0x05, "KeyB"}, {PcKey::C, 0x06, "KeyC"},
    {PcKey::D, 0x07, "KeyD"}, {PcKey::E, 0x08, "KeyE"}, {PcKey::F, 0x09, "KeyF"},
    {PcKey::G, 0x0A, "KeyG"}, {PcKey::H, 0x0B, "KeyH"}, {PcKey::I, 0x0C, "KeyI"},
    {PcKey::J, 0x0D, "KeyJ"}, {PcKey::K, 0x0E, "KeyK"}, {PcKey::L, 0x0F, "KeyL"},
    {PcKey::M, 0x10, "KeyM"}, {PcKey::N, 0x11, "KeyN"}, {PcKey::O, 0x12, "KeyO"},
    {PcKey::P, 0x13, "KeyP"}, {PcKey::Q, 0x14, "KeyQ"}, {PcKey::R, 0x15, "KeyR"},
    {PcKey::S, 0x16, "KeyS"}, {PcKey::T, 0x17, "KeyT"}, {PcKey::U, 0x18, "KeyU"},
    {PcKey::V, 0x19, "KeyV"}, {PcKey::W, 0x1A, "KeyW"}, {PcKey::X, 0x1B, "KeyX"},
    {PcKey::Y, 0x1C, "KeyY"}, {PcKey::Z, 0x1D, "KeyZ"},

    {PcKey::Digit1, 0x1E, "Digit1"}, {PcKey::Digit2, 0x1F, "Digit2"},
    {PcKey::Digit3, 0x20, "Digit3"}, {PcKey::Digit4, 0x21, "Digit4"},
    {PcKey::Digit5, 0x22, "Digit5"}, {PcKey::Digit6, 0x23, "Digit6"},
    {PcKey::Digit7, 0x24, "Digit7"}, {PcKey::Digit8, 0x25, "Digit8"},
    {PcKey::Digit9, 0x26, "Digit9"}, {PcKey::Digit0, 0x27, "Digit0"},

    {PcKey::Minus, 0x2D, "Minus"}, {PcKey::Equals, 0x2E, "Equal"},
    {PcKey::LeftBracket, 0x2F, "BracketLeft"}, {PcKey::RightBracket, 0x30, "BracketRight"},
    {PcKey::Semicolon, 0x33, "Semicolon"}, {PcKey::Apostrophe, 0x34, "Quote"},
    {PcKey::Grave, 0x35, "Backquote"}, {PcKey::Backslash, 0x31, "Backslash"},
    {PcKey::NonUsBackslash, 0x64, "IntlBackslash"}, {PcKey::Comma, 0x36, "Comma"},
    {PcKey::Period, 0x37, "Period"}, {PcKey::Slash, 0x38, "Slash"},
    {PcKey::Space, 0x2C, "Space"},

    {PcKey::Escape, 0x29, "Escape"}, {PcKey::Enter, 0x28, "Enter"},
    {PcKey::Backspace, 0x2A, "Backspace"}, {PcKey::Tab, 0x2B, "Tab"},

    {PcKey::KeypadEnter, 0x58, "NumpadEnter"}, {PcKey::KeypadMinus, 0x56, "NumpadSubtract"},
    {PcKey::KeypadPlus, 0x57, "NumpadAdd"}, {PcKey::KeypadMultiply, 0x55, "NumpadMultiply"},
    {PcKey::KeypadDivide, 0x54, "NumpadDivide"},

    {PcKey::F1, 0x3A, "F1"}, {PcKey::F2, 0x3B, "F2"}, {PcKey::F3, 0x3C, "F3"},
    {PcKey::F4, 0x3D, "F4"}, {PcKey::F5, 0x3E, "F5"}, {PcKey::F6, 0x3F, "F6"},
    {PcKey::F7, 0x40, "F7"}, {PcKey::F8, 0x41, "F8"}, {PcKey::F9, 0x42, "F9"},
    {PcKey::F10, 0x43, "F10"}, {PcKey::F11, 0x44, "F11"}, {PcKey::F12, 0x45, "F12"},

    {PcKey::Home, 0x4A, "Home"}, {PcKey::Up, 0x52, "ArrowUp"},
    {PcKey::PageUp, 0x4B, "PageUp"}, {PcKey::Left, 0x50, "ArrowLeft"},
    {PcKey::Right, 0x4F, "ArrowRight"}, {PcKey::End, 0x4D, "End"},
    {PcKey::Down, 0x51, "ArrowDown"}, {PcKey::PageDown, 0x4E, "PageDown"},
    {PcKey::Insert, 0x49, "Insert"}, {PcKey::Delete, 0x4C, "Delete"},

    {PcKey::Keypad1, 0x59, "Numpad1"}, {PcKey::Keypad2, 0x5A, "Numpad2"},
    {PcKey::Keypad3, 0x5B, "Numpad3"}, {PcKey::Keypad4, 0x5C, "Numpad4"},
    {PcKey::Keypad5, 0x5D, "Numpad5"}, {PcKey::Keypad6, 0x5E, "Numpad6"},
    {PcKey::Keypad7, 0x5F, "Numpad7"}, {PcKey::Keypad8, 0x60, "Numpad8"},
    {PcKey::Keypad9, 0x61, "Numpad9"}, {PcKey::Keypad0, 0x62, "Numpad0"},
    {PcKey::KeypadPeriod, 0x63, "NumpadDecimal"},

    {PcKey::ScrollLock, 0x47, "ScrollLock"}, {PcKey::Pause, 0x48, "Pause"},
}};
// clang-format on

namespace key_positions {

// Each row is at its key's place, and no two rows share a position.
constexpr bool Sound() {
  for (std::size_t i = 0; i < PcKeyPositions.size(); ++i) {
    if (static_cast<std::size_t>(PcKeyPositions[i].Key) != i) {
      return false;
    }
    for (std::size_t j = i + 1; j < PcKeyPositions.size(); ++j) {
      if (PcKeyPositions[i].Usage == PcKeyPositions[j].Usage ||
          PcKeyPositions[i].Code == PcKeyPositions[j].Code) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace key_positions

static_assert(key_positions::Sound(), "PcKeyPositions runs in the order of PcKey, a key a row");

// The PC key at a USB HID usage; none for a key the PC keyboard lacks.
constexpr std::optional<PcKey> PcKeyAtUsage(unsigned usage) {
  for (const PcKeyPosition &position : PcKeyPositions) {
    if (position.Usage == usage) {
      return position.Key;
    }
  }
  return std::nullopt;
}

// The PC key a KeyboardEvent.code names; none for a key the PC keyboard lacks.
constexpr std::optional<PcKey> PcKeyNamed(std::string_view code) {
  for (const PcKeyPosition &position : PcKeyPositions) {
    if (position.Code == code) {
      return position.Key;
    }
  }
  return std::nullopt;
}

}  // namespace pc
