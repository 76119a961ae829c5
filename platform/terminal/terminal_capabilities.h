// What the terminal can show, decided from what it says about itself: its
// terminfo entry, the environment it gives its programs, the multiplexer it
// runs under, its answers when asked, and the locale's character set; and
// what the user asks (--colour=, NO_COLOR) over all of them.
#pragma once

#include <string>

#include "machine/screen.h"  // ColourOption
#include "terminal_answers.h"

namespace pc {

enum class PictureKind { Cells, Sixels, Kitty, Iterm2 };

enum class ColourDepth {
  Direct,      // 24-bit RGB
  Indexed256,  // the xterm 256-colour palette
  Indexed16,   // the 8 ANSI colours and their bright forms
  Indexed8,    // the 8 ANSI colours
  None,        // no colour at all
};

// How 16 colours are asked for.
enum class BrightColours {
  Aixterm,      // 90..97 and 100..107
  ConsoleBold,  // the Linux console: bright foregrounds only (90..97), no bright backgrounds
};

// What the terminal's terminfo entry says; Found false when there is none.
struct TerminfoFacts {
  bool Found = false;
  int Colours = 0;         // colors, 0 when absent
  bool Rgb = false;        // the RGB or Tc flag
  bool Alternate = false;  // smcup: an alternate screen
  // bce and ech: cells can be erased to the background colour in force.
  bool ErasesInColour = false;
  // tsl sets the window's title (OSC 0 or 2), where the entry has it.
  bool Title = false;
};

// What the environment says, each null where unset.
struct EnvironmentFacts {
  const char *Term = nullptr;
  const char *ColorTerm = nullptr;
  const char *Tmux = nullptr;
  const char *Sty = nullptr;  // GNU screen
  const char *KittyWindowId = nullptr;
  const char *WeztermPane = nullptr;
  const char *TermProgram = nullptr;
  const char *VteVersion = nullptr;
  const char *LcTerminal = nullptr;    // iTerm2 passes it over ssh
  const char *TerminalName = nullptr;  // contour
  const char *KonsoleVersion = nullptr;
  const char *XtermVersion = nullptr;  // xterm's own: XTerm(379)
  const char *NoColor = nullptr;       // set and not empty: no colour codes
};

// Inside tmux: what tmux says of the client terminal it draws on.
struct TmuxFacts {
  bool Asked = false;      // tmux answered
  bool HasClient = false;  // a client is attached
  bool Rgb = false;        // its terminal features include RGB
};

// Pixel protocols the terminal has.
struct GraphicsFacts {
  bool Kitty = false;
  bool Iterm2 = false;
  bool Sixels = false;
};

// The pixel protocol of the terminal the environment names, if any: kitty's
// own, iTerm2's, or sixels (foot, mlterm, yaft, WezTerm, contour, Konsole
// from 22.03.70).
GraphicsFacts GraphicsOf(const EnvironmentFacts &environment);

struct TerminalFacts {
  EnvironmentFacts Environment;
  TerminfoFacts Terminfo;
  TmuxFacts Tmux;
  GraphicsFacts Graphics;
  TerminalAnswers Answers;                   // what it said when asked; nothing when not asked
  bool Utf8 = false;                         // the locale's character set is UTF-8
  ColourOption Colour = ColourOption::Auto;  // what the user asks
};

// How the picture is drawn.
enum class CellStyle {
  HalfBlocks,    // U+2584 with two colours: two picture rows a cell
  ColourSpaces,  // a blank on a background colour: one row a cell (no UTF-8)
  Shades,        // characters of growing ink for lightness (no colour)
};

struct TerminalChoice {
  PictureKind Kind = PictureKind::Cells;
  ColourDepth Depth = ColourDepth::Indexed8;
  BrightColours Bright = BrightColours::Aixterm;
  CellStyle Style = CellStyle::HalfBlocks;
  bool ConsolePalette = false;  // the Linux console's own 16 colours, not xterm's
  bool Title = false;           // a title that OSC 2 sets: a window's, or tmux's pane's
};

// The decision, from the facts alone.
TerminalChoice ChooseTerminalOutput(const TerminalFacts &facts);

// Whether the terminal's answers can change the decision: not when the user
// has decided the colours (--colour=, NO_COLOR).
bool AnswersMatter(const TerminalFacts &facts);
// Whether the second round (direct colour) is worth asking, after the
// first: only of a terminal that gave its name, is no multiplexer, and gets
// cells whose colours are not known to be 24-bit already.
bool ColourQuestionsMatter(const TerminalFacts &facts);

// A readable name of the choice, for messages and tests.
std::string Describe(const TerminalChoice &choice);

}  // namespace pc
