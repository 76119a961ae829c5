#include "key_translation.h"

#include <optional>

#include "machine/pc_key_positions.h"

namespace pc {

// SDL's scancodes are the keys' USB HID usages.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_0 == 0x27 && SDL_SCANCODE_F12 == 0x45 &&
              SDL_SCANCODE_PAUSE == 0x48 && SDL_SCANCODE_KP_PERIOD == 0x63 &&
              SDL_SCANCODE_NONUSBACKSLASH == 0x64);

KeyMeaning TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers) {
  const KeyModifiers held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                          (modifiers & KMOD_ALT) != 0, (modifiers & KMOD_CAPS) != 0,
                          (modifiers & KMOD_NUM) != 0};

  // The window's own keys.
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    return KeyMeaning{KeyAction::Screenshot, {}};
  }
  if ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && held.Alt &&
      !held.Control) {
    return KeyMeaning{KeyAction::ToggleFullscreen, {}};
  }

  // Modifiers and locks alone and keys the PC keyboard does not have are nothing.
  const std::optional<PcKey> key = PcKeyAtUsage(scancode);
  const KeyPress press = key ? PressOf(*key, held) : KeyPress{};
  switch (press.Action) {
    case KeyPress::Kind::Stroke:
      return KeyMeaning{KeyAction::Stroke, press.Stroke};
    case KeyPress::Kind::CtrlBreak:
      return KeyMeaning{KeyAction::CtrlBreak, {}};
    case KeyPress::Kind::None:
      break;
  }
  return {};
}

}  // namespace pc
