// What the terminal says of itself when asked, before the first picture. The
// environment and terminfo describe the terminal a program was told of; the
// answers come from the one that draws (through ssh, through a multiplexer,
// which answers for itself), so they are the better witness where they come.
//
// Asked in two rounds, each ending with a status report request, which every
// terminal answers once it has taken in all that came before: when that
// answer is in, every answer that will come has come.
// - Primary device attributes: 4 among the features means sixels.
// - Secondary device attributes: a model number and a version, by which
//   those that answer no XTVERSION are known (VTE, Konsole, mlterm), and
//   the multiplexer that answers for itself (GNU screen, tmux).
// - XTVERSION: the terminal's name and version, from those that have one.
// - Only of a terminal that gave its name (so speaks control strings):
//   XTGETTCAP for RGB and Tc, and DECRQSS of the colour just set to a 24-bit
//   one, for direct colour. A terminal that knows no control strings might
//   show them as text, so the others are not asked.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace pc {

// The first round: both attributes, name, then the status report request.
inline constexpr std::string_view FirstQuestions = "\x1b[c\x1b[>c\x1b[>0q\x1b[5n";
// The second round: the terminal's own terminfo for RGB and Tc, the colour
// it keeps after a 24-bit one is set (reset at once), then the request.
inline constexpr std::string_view ColourQuestions =
    "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\"
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m\x1b[5n";

// Numbers in the secondary attributes larger than this are kept as this.
inline constexpr unsigned SecondaryNumberLimit = 999999999;

struct TerminalAnswers {
  enum class Direct { Unknown, Yes, No };

  bool Attributes = false;  // the device attributes came
  bool Sixels = false;      // and name sixels among the features
  // The secondary attributes, ESC [ > model ; version ; ... c: the first
  // two numbers (each at most SecondaryNumberLimit), where they came.
  bool Secondary = false;
  unsigned Model = 0;
  unsigned Version = 0;
  Direct DirectColour = Direct::Unknown;
  // The name, as XTVERSION gives it (say "XTerm(379)"); empty without one.
  // Kept without allocation: it is read while the terminal is raw and
  // nothing is to fail.
  std::array<char, 64> NameText{};
  std::size_t NameLength = 0;

  [[nodiscard]] std::string_view Name() const { return {NameText.data(), NameLength}; }
};

// Takes in one sequence the terminal sent that is no key (as the key decoder
// found it: ESC and all, to its end); what is none of the answers above is
// left alone.
void ReadAnswer(std::string_view sequence, TerminalAnswers &answers);

}  // namespace pc
