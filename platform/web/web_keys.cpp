#include "web_keys.h"

#include <optional>

#include "machine/pc_key_positions.h"

namespace pc {

WebKey TranslateWebKey(std::string_view code, unsigned modifiers) {
  const KeyModifiers held{(modifiers & WebShift) != 0, (modifiers & WebControl) != 0,
                          (modifiers & WebAlt) != 0, (modifiers & WebCapsLock) != 0,
                          (modifiers & WebNumLock) != 0};
  // Ctrl+C breaks off too on the page, as in a terminal.
  if (code == "KeyC" && held.Control && !held.Alt) {
    return WebKey{WebKey::Kind::CtrlBreak, {}};
  }
  const std::optional<PcKey> key = PcKeyNamed(code);
  return key ? PressOf(*key, held) : WebKey{};
}

}  // namespace pc
