#include "terminal_capabilities.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace pc {

namespace {

bool Set(const char *value) { return value != nullptr && *value != '\0'; }

bool StartsWith(const char *text, std::string_view start) {
  return text != nullptr && std::string_view(text).substr(0, start.size()) == start;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool Equals(const char *text, std::string_view other) {
  return text != nullptr && std::string_view(text) == other;
}

bool Contains(const char *text, std::string_view part) {
  return text != nullptr && std::string_view(text).find(part) != std::string_view::npos;
}

// Terminals that draw 24-bit colour whatever their terminfo entry says, known
// by what they put in the environment of their programs.
bool DirectColourHinted(const EnvironmentFacts &environment) {
  if (Equals(environment.ColorTerm, "truecolor") || Equals(environment.ColorTerm, "24bit")) {
    return true;
  }
  if (Set(environment.KittyWindowId) || Set(environment.WeztermPane)) {
    return true;
  }
  for (const std::string_view program : {"iTerm.app", "WezTerm", "vscode", "ghostty", "Hyper"}) {
    if (Equals(environment.TermProgram, program)) {
      return true;
    }
  }
  // VTE (GNOME Terminal and its kin) has drawn 24-bit colour since 0.36.
  if (Set(environment.VteVersion) && std::atoi(environment.VteVersion) >= 3600) {
    return true;
  }
  return Equals(environment.Term, "xterm-kitty") || Equals(environment.Term, "xterm-ghostty") ||
         Equals(environment.Term, "wezterm");
}

// Terminals that draw 24-bit colour, known by the name they answer with
// (kitty(0.26.5), WezTerm 20230712, foot(1.13.1), ...) or by the one their
// secondary attributes stand for (VTE, Konsole, mlterm).
bool DrawsDirectColour(std::string_view name) {
  constexpr std::string_view Known[] = {"kitty",   "WezTerm", "foot",    "contour", "iTerm2",
                                        "ghostty", "VTE",     "Konsole", "mlterm"};
  return std::ranges::any_of(Known, [name](std::string_view known) {
    return StartsWith(name, known) &&
           (name.size() == known.size() || name[known.size()] == '(' || name[known.size()] == ' ');
  });
}

ColourDepth DepthOf(int colours, bool rgb) {
  if (rgb || colours >= (1 << 24)) {
    return ColourDepth::Direct;
  }
  if (colours >= 256) {
    return ColourDepth::Indexed256;
  }
  if (colours >= 16) {
    return ColourDepth::Indexed16;
  }
  if (colours >= 8) {
    return ColourDepth::Indexed8;
  }
  return ColourDepth::None;
}

// Fewer colours of two.
ColourDepth AtMost(ColourDepth depth, ColourDepth limit) {
  return static_cast<int>(depth) < static_cast<int>(limit) ? limit : depth;
}

// More colours of two.
ColourDepth AtLeast(ColourDepth depth, ColourDepth floor) {
  return static_cast<int>(depth) > static_cast<int>(floor) ? floor : depth;
}

bool EqualsIgnoringCase(const char *text, std::string_view other) {
  if (text == nullptr || std::string_view(text).size() != other.size()) {
    return false;
  }
  for (std::size_t i = 0; i < other.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(other[i])) {
      return false;
    }
  }
  return true;
}

// The leading decimal digits of text, 0 without any.
unsigned long long LeadingNumber(const char *text) {
  unsigned long long number = 0;
  for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
    number = number * 10 + static_cast<unsigned>(*text - '0');
  }
  return number;
}

// The terminal that the secondary attributes stand for, where they say it
// alone (most others answer as a VT220 or an xterm would): empty for the rest.
std::string_view SecondaryName(const TerminalAnswers &answers) {
  if (!answers.Secondary) {
    return {};
  }
  switch (answers.Model) {
    case 65:
      return "VTE";  // from 0.54 on: 65;7006;1 is VTE 0.70.6
    case 24:
      return "mlterm";  // 24;279;0 is mlterm 3.9.0
    case 83:
      return "GNU screen";  // which answers for itself, whatever it runs in
    case 84:
      return "tmux";
    case 1:
      return answers.Version == 115 ? "Konsole" : "";  // Konsole's answer, in all its versions
    default:
      return {};
  }
}

// Who answered: the name XTVERSION gave, else the one the secondary
// attributes stand for; empty when neither says.
std::string_view AnsweredName(const TerminalAnswers &answers) {
  return answers.Name().empty() ? SecondaryName(answers) : answers.Name();
}

}  // namespace

GraphicsFacts GraphicsOf(const EnvironmentFacts &environment) {
  // Where the environment names more than one, the later test wins.
  enum class Kind { None, Kitty, Iterm2, Sixels } kind = Kind::None;
  const char *term = environment.Term;
  if (LeadingNumber(environment.KonsoleVersion) >= 220370) {
    kind = Kind::Sixels;
  }
  if (Equals(term, "xterm-kitty")) {
    kind = Kind::Kitty;
  }
  if (EqualsIgnoringCase(environment.LcTerminal, "iTerm2") ||
      EqualsIgnoringCase(environment.TermProgram, "iTerm.app")) {
    kind = Kind::Iterm2;
  }
  if (Equals(term, "mlterm") || Equals(term, "yaft") || Equals(term, "yaft-256color") ||
      Equals(term, "foot") || StartsWith(term, "foot-") ||
      EqualsIgnoringCase(environment.TermProgram, "WezTerm") ||
      EqualsIgnoringCase(environment.TerminalName, "contour")) {
    kind = Kind::Sixels;
  }
  GraphicsFacts graphics;
  graphics.Kitty = kind == Kind::Kitty;
  graphics.Iterm2 = kind == Kind::Iterm2;
  graphics.Sixels = kind == Kind::Sixels;
  return graphics;
}

namespace {

// A title where the entry says so, and where the name is of a terminal that
// has one: xterm's kin (which share its entries, and seldom the status line
// capability; Konsole and VTE among them), tmux, rxvt, mlterm.
bool HasTitle(const TerminalFacts &facts, bool inTmux) {
  const char *term = facts.Environment.Term;
  return (facts.Terminfo.Found && facts.Terminfo.Title) || inTmux || StartsWith(term, "xterm") ||
         StartsWith(term, "tmux") || StartsWith(term, "rxvt") || StartsWith(term, "mlterm");
}

// GNU screen, known by the environment it gives its programs: STY, unless
// TERM says tmux (tmux started inside screen inherits STY); or TERM=screen*
// outside tmux, whose own TERM may be screen too. Where both are set and
// TERM does not tell, screen is taken, the more limited of the two.
bool ScreenByEnvironment(const EnvironmentFacts &environment) {
  if (Set(environment.Sty)) {
    return !StartsWith(environment.Term, "tmux");
  }
  return !Set(environment.Tmux) && StartsWith(environment.Term, "screen");
}

}  // namespace

TerminalChoice ChooseTerminalOutput(const TerminalFacts &facts) {
  const EnvironmentFacts &environment = facts.Environment;
  const char *term = environment.Term;
  TerminalChoice choice;
  // The user's word first: colours as asked, in cells; no colour at all with
  // --colour=never, or by NO_COLOR unless --colour= says otherwise.
  const ColourOption colour = facts.Colour == ColourOption::Auto && Set(environment.NoColor)
                                  ? ColourOption::Never
                                  : facts.Colour;
  if (colour != ColourOption::Auto) {
    choice.Depth = colour == ColourOption::Never        ? ColourDepth::None
                   : colour == ColourOption::Indexed256 ? ColourDepth::Indexed256
                                                        : ColourDepth::Direct;
    choice.Style = colour == ColourOption::Never ? CellStyle::Shades
                   : facts.Utf8                  ? CellStyle::HalfBlocks
                                                 : CellStyle::ColourSpaces;
    choice.Title = HasTitle(facts, !ScreenByEnvironment(environment) && Set(environment.Tmux));
    return choice;
  }

  // A terminal that gives its name is the one that draws, whatever TERM and
  // the environment (which a program started from a multiplexer passes on to
  // a terminal it opens) say; a multiplexer answers for itself, so the
  // innermost one is the one named.
  const std::string_view name = AnsweredName(facts.Answers);
  const bool named = !name.empty();
  const bool inScreen = named ? name == "GNU screen" : ScreenByEnvironment(environment);
  const bool inTmux = named ? StartsWith(name, "tmux") : !inScreen && Set(environment.Tmux);
  const bool multiplexer = inTmux || inScreen || (!named && StartsWith(term, "tmux"));

  // A multiplexer passes no pixel protocol through that the environment
  // names; sixels the answers name come from whoever answered (a
  // multiplexer answers for itself), so they are drawn.
  if (!multiplexer) {
    if (facts.Graphics.Kitty) {
      choice.Kind = PictureKind::Kitty;
    } else if (facts.Graphics.Iterm2) {
      choice.Kind = PictureKind::Iterm2;
    } else if (facts.Graphics.Sixels) {
      choice.Kind = PictureKind::Sixels;
    }
  }
  if (choice.Kind == PictureKind::Cells && facts.Answers.Sixels) {
    choice.Kind = PictureKind::Sixels;
  }

  // An entry the machine does not have: 256 colours where the name says so,
  // else the 8 that nearly every colour terminal has.
  const TerminfoFacts &terminfo = facts.Terminfo;
  const int colours = terminfo.Found ? terminfo.Colours : (Contains(term, "256color") ? 256 : 8);
  ColourDepth depth = DepthOf(colours, terminfo.Found && terminfo.Rgb);
  // The Linux console's entry says 8, but it has bright foregrounds as well.
  if (StartsWith(term, "linux") && depth == ColourDepth::Indexed8) {
    depth = ColourDepth::Indexed16;
    choice.Bright = BrightColours::ConsoleBold;
    choice.ConsolePalette = true;
  }
  // xterm draws 256 colours whatever its entry (Debian's "xterm" says 8):
  // known by its name when it answers, else by what it puts in the
  // environment, unless a multiplexer stands between.
  const bool xterm =
      StartsWith(name, "XTerm(") || (!named && !multiplexer && Set(environment.XtermVersion));
  if (xterm && (depth != ColourDepth::None || named)) {
    depth = AtLeast(depth, ColourDepth::Indexed256);
  }
  // A name the terminal gave outweighs an entry without colour; the model
  // number of the secondary attributes, which a real VT320 or VT525 shares,
  // does not.
  if (named && DrawsDirectColour(name) &&
      (!facts.Answers.Name().empty() || depth != ColourDepth::None)) {
    depth = ColourDepth::Direct;
  }
  // A terminal whose entry has no colour at all is taken at its word; the
  // others may be told better by their environment and their answers.
  const TerminalAnswers::Direct asked = facts.Answers.DirectColour;
  if (depth != ColourDepth::None) {
    // 24-bit colour where the terminal kept one when asked; else inside
    // tmux where tmux says its client has it, and elsewhere where the
    // environment hints at it and the terminal did not say otherwise.
    const bool tmuxTells = inTmux && facts.Tmux.Asked && facts.Tmux.HasClient;
    if (inScreen) {
      // GNU screen has no 24-bit colour, whatever the terminal outside it
      // has; its entry says 8, but it passes the bright 8 on as well.
      depth = AtLeast(AtMost(depth, ColourDepth::Indexed256), ColourDepth::Indexed16);
    } else if (asked == TerminalAnswers::Direct::Yes ||
               (tmuxTells
                    ? facts.Tmux.Rgb
                    : asked != TerminalAnswers::Direct::No && DirectColourHinted(environment))) {
      depth = ColourDepth::Direct;
    }
  }
  choice.Depth = depth;

  choice.Title = HasTitle(facts, inTmux);

  if (depth == ColourDepth::None) {
    choice.Style = CellStyle::Shades;
  } else {
    choice.Style = facts.Utf8 ? CellStyle::HalfBlocks : CellStyle::ColourSpaces;
  }
  return choice;
}

bool AnswersMatter(const TerminalFacts &facts) {
  return facts.Colour == ColourOption::Auto && !Set(facts.Environment.NoColor);
}

bool ColourQuestionsMatter(const TerminalFacts &facts) {
  const std::string_view name = facts.Answers.Name();
  if (!AnswersMatter(facts) || name.empty() || StartsWith(name, "tmux")) {
    return false;
  }
  const TerminalChoice choice = ChooseTerminalOutput(facts);
  return choice.Kind == PictureKind::Cells && choice.Depth != ColourDepth::Direct &&
         choice.Depth != ColourDepth::None;
}

std::string Describe(const TerminalChoice &choice) {
  switch (choice.Kind) {
    case PictureKind::Kitty:
      return "kitty graphics";
    case PictureKind::Iterm2:
      return "iTerm2 images";
    case PictureKind::Sixels:
      return "sixels";
    case PictureKind::Cells:
      break;
  }
  std::string text;
  switch (choice.Style) {
    case CellStyle::HalfBlocks:
      text = "half blocks";
      break;
    case CellStyle::ColourSpaces:
      text = "coloured blanks";
      break;
    case CellStyle::Shades:
      return "shaded characters";
  }
  switch (choice.Depth) {
    case ColourDepth::Direct:
      return text + ", 24-bit colour";
    case ColourDepth::Indexed256:
      return text + ", 256 colours";
    case ColourDepth::Indexed16:
      return text + (choice.ConsolePalette ? ", 16 console colours" : ", 16 colours");
    case ColourDepth::Indexed8:
      return text + ", 8 colours";
    case ColourDepth::None:
      break;
  }
  return text;
}

}  // namespace pc
