// --colour=: what the user asks of the terminal's colours, as spelt.
#pragma once

#include <string_view>

#include "machine/screen.h"  // ColourOption

namespace pc {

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
