// What the user asks of the terminal's colours (--colour=), over everything
// the terminal is found to have.
#pragma once

#include <string_view>

namespace pc {

enum class ColourOption {
  Auto,        // what the terminal is found to have (and NO_COLOR, where set)
  Never,       // no colour codes at all: characters of growing ink
  Indexed256,  // the xterm 256-colour palette
  Direct,      // 24-bit RGB
};

// The option's value as --colour= spells it (auto, never, 256, 24bit); false
// for anything else.
inline bool ParseColourOption(std::string_view text, ColourOption &option) {
  constexpr struct {
    std::string_view Text;
    ColourOption Option;
  } Spellings[] = {{"auto", ColourOption::Auto},
                   {"never", ColourOption::Never},
                   {"256", ColourOption::Indexed256},
                   {"24bit", ColourOption::Direct}};
  for (const auto &spelling : Spellings) {
    if (text == spelling.Text) {
      option = spelling.Option;
      return true;
    }
  }
  return false;
}

}  // namespace pc
