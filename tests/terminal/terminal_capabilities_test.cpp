/*
 * Checks how the facts gathered about a terminal become a choice of output: picture kind, colour
 * depth, cell style, bright colours and title. Most tests build a TerminalFacts by hand, starting
 * from TERM and a terminfo entry and changing single facts, and pass it to ChooseTerminalOutput,
 * or to the predicates that say whether asking the terminal is worthwhile. Others check which
 * pixel protocol GraphicsOf reads from the environment, and what ReadTerminfo finds in the
 * machine's own database. The cases mainly settle precedence: which fact wins when inherited
 * variables, the terminal's answers and the user's options disagree.
 */
#include "terminal_capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "terminal_facts.h"

namespace {

using pc::BrightColours;
using pc::CellStyle;
using pc::ColourDepth;
using pc::PictureKind;
using pc::TerminalChoice;
using pc::TerminalFacts;

// Terminfo as Debian 12's entries have it.
pc::TerminfoFacts Entry(int colours, bool rgb = false) { return {true, colours, rgb, true}; }
// Stands for a TERM that the database does not know. The choice then goes by the spelling of TERM:
// frobterm gets 8 colours, frob-256color gets 256.
const pc::TerminfoFacts NoEntry{};

// The facts about one terminal and the three parts of the choice expected from them. Bright
// colours and the title have tests of their own further down.
struct Case {
  const char *Name;
  TerminalFacts Facts;
  PictureKind Kind;
  ColourDepth Depth;
  CellStyle Style;
};

// The plain starting point of a case: TERM, its entry and the locale. Everything else keeps the
// defaults of TerminalFacts, which stand for variables not set and questions not answered, so a
// case shows just the facts that matter to it.
TerminalFacts Facts(const char *term, pc::TerminfoFacts terminfo, bool utf8 = true) {
  TerminalFacts facts;
  facts.Environment.Term = term;
  facts.Terminfo = terminfo;
  facts.Utf8 = utf8;
  return facts;
}

// Takes the facts by value and returns the changed copy, so one base can serve several cases, as
// xterm does in AsksOnlyWhatCanChangeTheDecision. The type of the change is a template parameter
// so that a lambda can be passed directly.
template <typename Change>
TerminalFacts With(TerminalFacts facts, Change change) {
  change(facts);
  return facts;
}

// The terminal answered with its name (XTVERSION).
void Named(TerminalFacts &facts, std::string_view name) {
  // Copies the characters without a terminator, so the length set next is what ends the name. It
  // matters when a name replaces a longer one: "tmux 3.3a" over "XTerm(379)" is 9 characters over
  // 10 and leaves the old bracket behind it. The copy is bounded by the name's size, not the
  // array's, so names given here must fit NameText.
  name.copy(facts.Answers.NameText.data(), name.size());
  facts.Answers.NameLength = name.size();
}

// The terminal answered the secondary device attributes.
void Secondary(TerminalFacts &facts, unsigned model, unsigned version) {
  // Marks the two numbers as really answered. Answers.Attributes belongs to the primary attributes
  // and is left alone; cases that need both set it themselves.
  facts.Answers.Secondary = true;
  facts.Answers.Model = model;
  facts.Answers.Version = version;
}

using Direct = pc::TerminalAnswers::Direct;
using pc::ColourOption;

// The table is a local static, built on the first call and kept until the program ends, so the
// reference returned stays valid. New cases belong beside those they contrast with, since many
// pairs differ in a single fact.
const std::vector<Case> &Cases() {
  // Half blocks are expected wherever there is colour and the locale is UTF-8. The exceptions are
  // written out: ColourSpaces for colour without UTF-8, Shades for no colour in either locale.
  const auto half = CellStyle::HalfBlocks;
  const auto cells = PictureKind::Cells;
  static const std::vector<Case> cases = {
      // The entry alone.
      {"xterm-256color", Facts("xterm-256color", Entry(256)), cells, ColourDepth::Indexed256, half},
      {"xterm-direct", Facts("xterm-direct", Entry(1 << 24, true)), cells, ColourDepth::Direct,
       half},
      {"RGB flag", Facts("konsole-direct", Entry(256, true)), cells, ColourDepth::Direct, half},
      {"xterm-color", Facts("xterm-color", Entry(8)), cells, ColourDepth::Indexed8, half},
      {"ansi", Facts("ansi", Entry(8)), cells, ColourDepth::Indexed8, half},
      {"xterm-16color", Facts("xterm-16color", Entry(16)), cells, ColourDepth::Indexed16, half},
      {"vt220 has no colour", Facts("vt220", Entry(0)), cells, ColourDepth::None,
       CellStyle::Shades},
      {"vt100 with COLORTERM still has none",
       With(Facts("vt100", Entry(0)), [](auto &f) { f.Environment.ColorTerm = "truecolor"; }),
       cells, ColourDepth::None, CellStyle::Shades},
      {"unknown entry", Facts("frobterm", NoEntry), cells, ColourDepth::Indexed8, half},
      {"unknown 256color entry", Facts("frob-256color", NoEntry), cells, ColourDepth::Indexed256,
       half},
      // The Linux console: 16 colours, bright foregrounds only.
      {"linux", Facts("linux", Entry(8)), cells, ColourDepth::Indexed16, half},
      // What the terminal tells its programs.
      {"COLORTERM truecolor",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.ColorTerm = "truecolor"; }),
       cells, ColourDepth::Direct, half},
      {"COLORTERM 24bit",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.ColorTerm = "24bit"; }),
       cells, ColourDepth::Direct, half},
      {"COLORTERM other",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { f.Environment.ColorTerm = "yes"; }),
       cells, ColourDepth::Indexed256, half},
      {"kitty's window",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.KittyWindowId = "1"; }),
       cells, ColourDepth::Direct, half},
      {"wezterm's pane",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { f.Environment.WeztermPane = "0"; }),
       cells, ColourDepth::Direct, half},
      {"iTerm2",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.TermProgram = "iTerm.app"; }),
       cells, ColourDepth::Direct, half},
      {"Apple's Terminal has no direct colour",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.TermProgram = "Apple_Terminal"; }),
       cells, ColourDepth::Indexed256, half},
      {"VTE 0.36",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.VteVersion = "3600"; }),
       cells, ColourDepth::Direct, half},
      {"VTE 0.34",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) { f.Environment.VteVersion = "3405"; }),
       cells, ColourDepth::Indexed256, half},
      // GNU screen: at most 256 colours, whatever the terminal outside says.
      {"screen.xterm-256color",
       With(Facts("screen.xterm-256color", Entry(256)),
            [](auto &f) {
              // COLORTERM or kitty's window alone would give 24-bit colour, as in the cases above.
              // Here they describe the terminal outside, and STY and TERM both say that screen is
              // in between, so the depth stays at the 256 of the entry.
              f.Environment.Sty = "1234.pts-0.host";
              f.Environment.ColorTerm = "truecolor";
              f.Environment.KittyWindowId = "1";
            }),
       cells, ColourDepth::Indexed256, half},
      {"screen-256color without STY", Facts("screen-256color", Entry(256)), cells,
       ColourDepth::Indexed256, half},
      {"plain screen passes the bright colours",
       With(Facts("screen", Entry(8)), [](auto &f) { f.Environment.Sty = "1.a"; }), cells,
       ColourDepth::Indexed16, half},
      // GNU screen started inside tmux: TMUX inherited, the outer tmux asked
      // (its client has RGB); screen is what draws.
      {"screen inside tmux, by its answer",
       With(Facts("screen", Entry(8)),
            [](auto &f) {
              f.Environment.Sty = "2.pts-0.host";
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Environment.TermProgram = "tmux";
              // In order: tmux answered, it has a client, the client has RGB. The tmux cases
              // further down vary these one at a time. Here all three are true, and must still not
              // lift screen above 16 colours.
              f.Tmux = {true, true, true};
              f.Answers.Attributes = true;
              // Model 83 is what GNU screen answers, so the reply itself names the innermost
              // program, whatever TMUX and TERM_PROGRAM say.
              Secondary(f, 83, 40900);
            }),
       cells, ColourDepth::Indexed16, half},
      {"screen inside tmux, by its environment",
       With(Facts("screen", Entry(8)),
            [](auto &f) {
              // The same nesting without any answer. STY and TMUX are both set and do not tell
              // which program is the inner one; TERM=screen decides for screen.
              f.Environment.Sty = "2.pts-0.host";
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Tmux = {true, true, true};
            }),
       cells, ColourDepth::Indexed16, half},
      {"tmux inside screen: STY inherited, TERM says tmux",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              // The same variables as in the case before, but TERM begins with tmux, so tmux is
              // the inner program and its client's RGB counts. The two cases together keep TERM as
              // the tie-breaker.
              f.Environment.Sty = "2.pts-0.host";
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Tmux = {true, true, true};
            }),
       cells, ColourDepth::Direct, half},
      {"screen over ssh: no STY, its answer",
       With(Facts("screen", Entry(8)),
            [](auto &f) {
              // COLORTERM has come through from outside while STY has not, so without the model
              // answered next nothing in the environment would contradict 24-bit colour.
              f.Environment.ColorTerm = "truecolor";
              Secondary(f, 83, 40900);
            }),
       cells, ColourDepth::Indexed16, half},
      // tmux: what its client can do.
      {"tmux, client with RGB",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Tmux = {true, true, true};
            }),
       cells, ColourDepth::Direct, half},
      {"tmux, client without RGB, COLORTERM inherited",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Environment.ColorTerm = "truecolor";
              // tmux has a client and knows that it lacks RGB. That is better evidence than
              // COLORTERM, which may come from the terminal where tmux was first started, so 256
              // colours remain.
              f.Tmux = {true, true, false};
            }),
       cells, ColourDepth::Indexed256, half},
      {"tmux without a client goes by COLORTERM",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Environment.ColorTerm = "truecolor";
              // With no client there is nothing to learn from tmux, so the third value is no
              // refusal, and COLORTERM is believed again. Compare the case above, where only the
              // second value differs.
              f.Tmux = {true, false, false};
            }),
       cells, ColourDepth::Direct, half},
      {"tmux not answering",
       With(Facts("screen-256color", Entry(256)),
            [](auto &f) { f.Environment.Tmux = "/tmp/tmux-0/default,1,0"; }),
       cells, ColourDepth::Indexed256, half},
      // Pixel protocols where the terminal has them, never through a multiplexer.
      {"kitty graphics",
       With(Facts("xterm-kitty", NoEntry), [](auto &f) { f.Graphics.Kitty = true; }),
       PictureKind::Kitty, ColourDepth::Direct, half},
      {"sixels", With(Facts("foot", Entry(256)), [](auto &f) { f.Graphics.Sixels = true; }),
       PictureKind::Sixels, ColourDepth::Indexed256, half},
      {"iterm2 images",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { f.Graphics.Iterm2 = true; }),
       PictureKind::Iterm2, ColourDepth::Indexed256, half},
      {"no sixels through tmux",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "x,1,0";
              // Graphics holds what the environment suggests, and behind tmux that describes the
              // terminal outside, so the picture is drawn in cells. Sixels in Answers are another
              // matter: see "tmux that passes sixels on" below.
              f.Graphics.Sixels = true;
            }),
       cells, ColourDepth::Indexed256, half},
      {"no kitty through screen",
       With(Facts("xterm-kitty", NoEntry),
            [](auto &f) {
              // STY takes away both things that xterm-kitty would otherwise bring, the kitty
              // protocol and 24-bit colour. What is left is screen's own 16 colours, since there
              // is no entry to say more.
              f.Environment.Sty = "1.a";
              f.Graphics.Kitty = true;
            }),
       cells, ColourDepth::Indexed16, half},
      // The locale: without UTF-8 blanks on colours, or shades without colour.
      {"LANG=C", Facts("xterm-256color", Entry(256), false), cells, ColourDepth::Indexed256,
       CellStyle::ColourSpaces},
      {"LANG=C on the console", Facts("linux", Entry(8), false), cells, ColourDepth::Indexed16,
       CellStyle::ColourSpaces},
      {"LANG=C, no colour", Facts("vt100", Entry(0), false), cells, ColourDepth::None,
       CellStyle::Shades},
      // Debian's xterm: TERM=xterm, whose entry says 8, and XTERM_VERSION.
      {"xterm by its environment",
       With(Facts("xterm", Entry(8)), [](auto &f) { f.Environment.XtermVersion = "XTerm(379)"; }),
       cells, ColourDepth::Indexed256, half},
      {"xterm's environment through GNU screen",
       With(Facts("screen", Entry(8)),
            [](auto &f) {
              f.Environment.Sty = "1.a";
              // XTERM_VERSION would raise TERM=xterm from 8 to 256 colours, but screen hands it on
              // from the xterm outside, so it must not count while STY is set.
              f.Environment.XtermVersion = "XTerm(379)";
            }),
       cells, ColourDepth::Indexed16, half},
      {"xterm's environment with TERM=vt100",
       With(Facts("vt100", Entry(0)), [](auto &f) { f.Environment.XtermVersion = "XTerm(379)"; }),
       cells, ColourDepth::None, CellStyle::Shades},
      // What the terminal answers when asked.
      {"xterm by its name", With(Facts("xterm", Entry(8)), [](auto &f) { Named(f, "XTerm(379)"); }),
       cells, ColourDepth::Indexed256, half},
      {"xterm keeps a 24-bit colour",
       With(Facts("xterm", Entry(8)),
            [](auto &f) {
              Named(f, "XTerm(379)");
              // The name alone gives xterm 256 colours, as in the case before. Only its own report
              // that it kept a 24-bit colour raises that to Direct.
              f.Answers.DirectColour = Direct::Yes;
            }),
       cells, ColourDepth::Direct, half},
      {"xterm -ti vt340",
       With(Facts("xterm", Entry(8)),
            [](auto &f) {
              Named(f, "XTerm(379)");
              // Graphics is left unset on purpose: nothing in the environment tells that this
              // xterm was started with sixels, so the answer must be enough by itself.
              f.Answers.Sixels = true;
            }),
       PictureKind::Sixels, ColourDepth::Indexed256, half},
      {"sixels answered without a name",
       With(Facts("vt340", NoEntry), [](auto &f) { f.Answers.Sixels = true; }), PictureKind::Sixels,
       ColourDepth::Indexed8, half},
      {"xterm's name over TERM=vt100",
       With(Facts("vt100", Entry(0)), [](auto &f) { Named(f, "XTerm(379)"); }), cells,
       ColourDepth::Indexed256, half},
      {"xterm started from a tmux pane: its name over TMUX",
       With(Facts("xterm", Entry(8)),
            [](auto &f) {
              // TMUX is inherited here, as tmux itself draws nothing in this window. The name in
              // the answer proves that, so the sixels and the 24-bit colour answered are xterm's
              // own and are used.
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              f.Environment.XtermVersion = "XTerm(379)";
              Named(f, "XTerm(379)");
              f.Answers.Sixels = true;
              f.Answers.DirectColour = Direct::Yes;
            }),
       PictureKind::Sixels, ColourDepth::Direct, half},
      {"foot started from a tmux pane",
       With(Facts("foot", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "/tmp/tmux-0/default,1,0";
              // The name does two things: it overrules the inherited TMUX, so the sixels suggested
              // by the environment count, and it raises the 256 colours of the entry to Direct.
              // The "sixels" case above, with TERM=foot but no name, stays at 256.
              Named(f, "foot(1.13.1)");
              f.Graphics.Sixels = true;
            }),
       PictureKind::Sixels, ColourDepth::Direct, half},
      {"tmux by its name, TERM from outside",
       With(Facts("foot", Entry(256)),
            [](auto &f) {
              // The opposite of the two cases before. The answer comes from tmux, although TMUX is
              // not set and TERM is foot's, so XTERM_VERSION and the sixels of the environment
              // describe some other terminal and are dropped.
              Named(f, "tmux 3.3a");
              f.Environment.XtermVersion = "XTerm(379)";
              f.Graphics.Sixels = true;
            }),
       cells, ColourDepth::Indexed256, half},
      {"tmux that passes sixels on",
       With(Facts("tmux-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Tmux = "x,1,0";
              Named(f, "tmux 3.4");
              // Sixels come from the answer here, not from the environment: tmux itself says that
              // it handles them. This is the one way a multiplexer in this table gets a pixel
              // picture.
              f.Answers.Sixels = true;
            }),
       PictureKind::Sixels, ColourDepth::Indexed256, half},
      {"GNU screen answers for itself",
       With(Facts("screen.xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Sty = "1.a";
              f.Environment.ColorTerm = "truecolor";
            }),
       cells, ColourDepth::Indexed256, half},
      // Known by the secondary attributes alone, with nothing in the
      // environment (as over ssh), each as measured.
      {"VTE 0.70 by its secondary attributes",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Answers.Attributes = true;
              // The same threshold as for VTE_VERSION: 7006 is well past the 3600 that already
              // gives 24-bit colour in the environment cases, where 3405 does not.
              Secondary(f, 65, 7006);
            }),
       cells, ColourDepth::Direct, half},
      {"Konsole by its secondary attributes",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Answers.Attributes = true;
              f.Answers.Sixels = true;
              // Model 1 does not name Konsole by itself. The VT220 case below answers the same
              // model with version 95 and stays at the 256 colours of its entry.
              Secondary(f, 1, 115);
            }),
       PictureKind::Sixels, ColourDepth::Direct, half},
      {"mlterm by its secondary attributes",
       With(Facts("mlterm", Entry(8)),
            [](auto &f) {
              f.Answers.Attributes = true;
              f.Answers.Sixels = true;
              f.Graphics.Sixels = true;
              // Raises the entry's 8 colours to 24-bit. The version is part of the evidence: a
              // VT320 answers model 24 too, with version 0, and must keep the no colour of its
              // entry.
              Secondary(f, 24, 279);
            }),
       PictureKind::Sixels, ColourDepth::Direct, half},
      {"a VT320 shares mlterm's model, not its colours",
       With(Facts("vt320", Entry(0)), [](auto &f) { Secondary(f, 24, 0); }), cells,
       ColourDepth::None, CellStyle::Shades},
      {"a VT220's secondary attributes say nothing",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { Secondary(f, 1, 95); }), cells,
       ColourDepth::Indexed256, half},
      {"XTVERSION's name over the secondary attributes",
       With(Facts("xterm", Entry(8)),
            [](auto &f) {
              Named(f, "XTerm(379)");
              // On their own these numbers mean VTE and would give 24-bit colour. The expected 256
              // shows that the name XTerm(379) was followed instead.
              Secondary(f, 65, 7006);
            }),
       cells, ColourDepth::Indexed256, half},
      {"kitty by its name",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { Named(f, "kitty(0.26.5)"); }), cells,
       ColourDepth::Direct, half},
      {"not kitty", With(Facts("xterm-256color", Entry(256)), [](auto &f) { Named(f, "kittyx"); }),
       cells, ColourDepth::Indexed256, half},
      // Names with their version in each form: in brackets, after a space.
      {"WezTerm by its name",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { Named(f, "WezTerm 20230712"); }),
       cells, ColourDepth::Direct, half},
      {"foot by its name",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { Named(f, "foot(1.13.1)"); }), cells,
       ColourDepth::Direct, half},
      {"not WezTerm",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { Named(f, "WezTermx 1"); }), cells,
       ColourDepth::Indexed256, half},
      // A terminal started from GNU screen inherits STY: its name says it is
      // the one that draws.
      {"a name over an inherited STY",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.Sty = "1.a";
              // Without the name, STY would hold this terminal to screen's limits. The same answer
              // without STY gives the same result in "WezTerm by its name".
              Named(f, "WezTerm 20230712");
            }),
       cells, ColourDepth::Direct, half},
      {"the colour dropped outweighs COLORTERM",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.ColorTerm = "truecolor";
              // No is a test result: the terminal was given a 24-bit colour and did not keep it.
              // COLORTERM is only a claim, so it loses. Unknown would have left it standing.
              f.Answers.DirectColour = Direct::No;
            }),
       cells, ColourDepth::Indexed256, half},
      // The user's word over every guess: NO_COLOR, --colour=.
      {"NO_COLOR",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.NoColor = "1";
              f.Environment.ColorTerm = "truecolor";
              // No colour also means no pixel picture: sixels were answered, yet the picture is
              // drawn in cells with shades.
              f.Answers.Sixels = true;
            }),
       cells, ColourDepth::None, CellStyle::Shades},
      {"NO_COLOR empty",
       With(Facts("xterm-256color", Entry(256)), [](auto &f) { f.Environment.NoColor = ""; }),
       cells, ColourDepth::Indexed256, half},
      {"NO_COLOR with --colour=auto",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.NoColor = "1";
              // Auto is no decision of the user's, so it must not switch NO_COLOR off as a
              // definite depth does in the next case.
              f.Colour = ColourOption::Auto;
            }),
       cells, ColourDepth::None, CellStyle::Shades},
      {"--colour=256 over NO_COLOR",
       With(Facts("xterm-256color", Entry(256)),
            [](auto &f) {
              f.Environment.NoColor = "1";
              f.Colour = ColourOption::Indexed256;
            }),
       cells, ColourDepth::Indexed256, half},
      {"--colour=never",
       With(Facts("xterm-direct", Entry(1 << 24, true)),
            [](auto &f) { f.Colour = ColourOption::Never; }),
       cells, ColourDepth::None, CellStyle::Shades},
      {"--colour=24bit on vt100",
       With(Facts("vt100", Entry(0)), [](auto &f) { f.Colour = ColourOption::Direct; }), cells,
       ColourDepth::Direct, half},
      {"--colour=24bit through GNU screen",
       With(Facts("screen", Entry(8)),
            [](auto &f) {
              f.Environment.Sty = "1.a";
              // The one case where screen gets 24-bit colour: the limit on it is a guess about
              // what it passes on, and the option outranks guesses.
              f.Colour = ColourOption::Direct;
            }),
       cells, ColourDepth::Direct, half},
      {"--colour=256 draws cells where sixels were answered",
       With(Facts("xterm", Entry(8)),
            [](auto &f) {
              f.Answers.Sixels = true;
              f.Graphics.Kitty = true;
              // A fixed number of colours can only be kept in cells, so the option rules out both
              // pixel protocols, the answered and the suggested one. It also replaces the 8
              // colours of the entry.
              f.Colour = ColourOption::Indexed256;
            }),
       cells, ColourDepth::Indexed256, half},
      {"--colour=256 under LANG=C",
       With(Facts("xterm", Entry(8), false), [](auto &f) { f.Colour = ColourOption::Indexed256; }),
       cells, ColourDepth::Indexed256, CellStyle::ColourSpaces},
  };
  return cases;
}

TEST(TerminalCapabilities, EnvironmentAnswersAndUserChooseTheMode) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // The choice is made from the facts alone that the case gives; EXPECT rather than ASSERT below
    // lets one run report every row that fails.
    const TerminalChoice choice = pc::ChooseTerminalOutput(c.Facts);
    EXPECT_EQ(static_cast<int>(choice.Kind), static_cast<int>(c.Kind));
    // Describe needs no pc:: before it, as the compiler finds it through the namespace of its
    // argument.
    EXPECT_EQ(static_cast<int>(choice.Depth), static_cast<int>(c.Depth)) << Describe(choice);
    EXPECT_EQ(static_cast<int>(choice.Style), static_cast<int>(c.Style)) << Describe(choice);
  }
}

// Which questions are worth their round trip: none where the user has
// decided the colours; the second round only of a terminal that gave its
// name, is no multiplexer and gets cells not known to be 24-bit already.
TEST(TerminalCapabilities, AsksOnlyWhatCanChangeTheDecision) {
  // The base for which both rounds are worthwhile: a name that is no multiplexer's, and cells with
  // 256 colours that might turn out to be 24-bit. Most rows below change one fact that removes the
  // reason for the second round.
  const TerminalFacts xterm =
      With(Facts("xterm", Entry(8)), [](auto &f) { Named(f, "XTerm(379)"); });
  const struct {
    const char *Name;
    TerminalFacts Facts;
    // Whether to ask the first round, which brings the name and the attributes. Only a decision of
    // the user's makes it pointless.
    bool Answers;
    // Whether to ask the second round, about 24-bit colour. It needs what the first one brought,
    // so it is false for a terminal not yet asked, even though the first round is due there.
    bool ColourQuestions;
  } cases[] = {
      {"not yet asked", Facts("xterm", Entry(8)), true, false},
      {"xterm", xterm, true, true},
      {"tmux", With(xterm, [](auto &f) { Named(f, "tmux 3.3a"); }), true, false},
      {"kitty", With(xterm, [](auto &f) { Named(f, "kitty(0.26.5)"); }), true, false},
      {"sixels", With(xterm, [](auto &f) { f.Answers.Sixels = true; }), true, false},
      {"24-bit known", With(xterm, [](auto &f) { f.Environment.ColorTerm = "truecolor"; }), true,
       false},
      {"NO_COLOR", With(xterm, [](auto &f) { f.Environment.NoColor = "1"; }), false, false},
      {"--colour=256", With(xterm, [](auto &f) { f.Colour = ColourOption::Indexed256; }), false,
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(pc::AnswersMatter(c.Facts), c.Answers);
    EXPECT_EQ(pc::ColourQuestionsMatter(c.Facts), c.ColourQuestions);
  }
}

TEST(TerminalCapabilities, TheConsoleHasNoBrightBackgrounds) {
  const TerminalChoice console = pc::ChooseTerminalOutput(Facts("linux", Entry(8)));
  // The console's entry says 8 colours, yet it is given 16, so the bright ones need a way of their
  // own. xterm-16color, checked below, has codes for them, and must get neither this way nor the
  // console's palette.
  EXPECT_EQ(console.Bright, BrightColours::ConsoleBold);
  EXPECT_TRUE(console.ConsolePalette);
  const TerminalChoice xterm = pc::ChooseTerminalOutput(Facts("xterm-16color", Entry(16)));
  EXPECT_EQ(xterm.Bright, BrightColours::Aixterm);
  EXPECT_FALSE(xterm.ConsolePalette);
}

struct GraphicsCase {
  const char *Name;
  pc::EnvironmentFacts Environment;
  const char *Protocol;  // kitty, iterm2, sixels or none
};

// Turns the three flags into one word that a failure can print. The flags are added up as 0 or 1:
// kitty and sixels together give 2 and so "several", which no case expects. Thus every case also
// checks that GraphicsOf sets at most one flag.
const char *Protocol(const pc::GraphicsFacts &graphics) {
  const int count = graphics.Kitty + graphics.Iterm2 + graphics.Sixels;
  if (count > 1) {
    return "several";
  }
  return graphics.Kitty    ? "kitty"
         : graphics.Iterm2 ? "iterm2"
         : graphics.Sixels ? "sixels"
                           : "none";
}

// The pixel protocol each terminal has, known by what it puts in the
// environment of its programs; where it names more than one terminal, the
// one tested later wins.
TEST(TerminalCapabilities, EnvironmentNamesThePixelProtocol) {
  const auto term = [](const char *name) {
    pc::EnvironmentFacts environment;
    environment.Term = name;
    return environment;
  };
  // Does for the environment alone what With does for all the facts: works on a copy and returns
  // it, so calls can be nested around term.
  const auto with = [](pc::EnvironmentFacts environment, auto change) {
    change(environment);
    return environment;
  };
  // Names are matched with care for their ends. foot-direct counts as foot but footclient does
  // not, and xterm-kitty-x is not kitty. Konsole has sixels from 220370 on, so 220369, one less,
  // gives none.
  const GraphicsCase cases[] = {
      {"kitty", term("xterm-kitty"), "kitty"},
      {"a name like kitty's", term("xterm-kitty-x"), "none"},
      {"iTerm2", with(term("xterm-256color"), [](auto &e) { e.TermProgram = "iTerm.app"; }),
       "iterm2"},
      {"iTerm2 over ssh", with(term("xterm"), [](auto &e) { e.LcTerminal = "ITERM2"; }), "iterm2"},
      {"foot", term("foot"), "sixels"},
      {"foot's other entries", term("foot-direct"), "sixels"},
      {"not foot", term("footclient"), "none"},
      {"mlterm", term("mlterm"), "sixels"},
      {"yaft", term("yaft-256color"), "sixels"},
      {"WezTerm", with(term("xterm-256color"), [](auto &e) { e.TermProgram = "WezTerm"; }),
       "sixels"},
      {"contour", with(term("xterm-256color"), [](auto &e) { e.TerminalName = "contour"; }),
       "sixels"},
      {"Konsole 22.03.70",
       with(term("xterm-256color"), [](auto &e) { e.KonsoleVersion = "220370"; }), "sixels"},
      {"an older Konsole",
       with(term("xterm-256color"), [](auto &e) { e.KonsoleVersion = "220369"; }), "none"},
      {"kitty inside Konsole",
       with(term("xterm-kitty"), [](auto &e) { e.KonsoleVersion = "230400"; }), "kitty"},
      {"iTerm2 over kitty's name",
       with(term("xterm-kitty"), [](auto &e) { e.TermProgram = "iTerm.app"; }), "iterm2"},
      {"foot over iTerm2's name", with(term("foot"), [](auto &e) { e.TermProgram = "iTerm.app"; }),
       "sixels"},
      {"xterm", term("xterm-256color"), "none"},
      {"VTE", with(term("xterm-256color"), [](auto &e) { e.VteVersion = "7600"; }), "none"},
      {"nothing set", pc::EnvironmentFacts{}, "none"},
  };
  for (const GraphicsCase &c : cases) {
    // Compares the characters; EXPECT_EQ on two const char pointers would compare addresses.
    EXPECT_STREQ(Protocol(pc::GraphicsOf(c.Environment)), c.Protocol) << c.Name;
  }
}

// A title where this machine's entry says the status line is the title, or
// the terminal is xterm's kin or tmux; none on consoles and GNU screen.
TEST(TerminalCapabilities, TheTitleIsSetOnlyWhereTheTerminalHasOne) {
  // InScreen has a default, so rows may leave it out. TERM=screen appears twice with TMUX set:
  // alone it means tmux, which has a title, and with STY as well it means GNU screen, which has
  // none.
  struct Expected {
    const char *Term;
    bool InTmux;
    bool Title;
    bool InScreen = false;  // started inside tmux: TMUX inherited
  };
  for (const Expected &e :
       {Expected{"xterm-256color", false, true}, Expected{"xterm", false, true},
        Expected{"tmux-256color", false, true}, Expected{"st-256color", false, true},
        Expected{"screen", true, true}, Expected{"screen.xterm-256color", false, false},
        Expected{"rxvt", false, true}, Expected{"rxvt-unicode-256color", false, true},
        Expected{"screen", true, false, true}, Expected{"mlterm", false, true},
        Expected{"linux", false, false}, Expected{"vt100", false, false},
        Expected{"no-such-terminal-anywhere", false, false}}) {
    SCOPED_TRACE(e.Term);
    // Takes the entry from the real database, not from Entry, because the title depends on what
    // the entry says of the status line. The result thus also depends on the terminfo installed
    // where the test runs.
    TerminalFacts facts = Facts(e.Term, pc::ReadTerminfo(e.Term).Facts);
    // A null pointer stands for a variable that is not set. An empty string would be a variable
    // set to nothing, which is a case of its own, as with NO_COLOR above.
    facts.Environment.Tmux = e.InTmux ? "/tmp/tmux-0/default,1,0" : nullptr;
    facts.Environment.Sty = e.InScreen ? "2.pts-0.host" : nullptr;
    EXPECT_EQ(pc::ChooseTerminalOutput(facts).Title, e.Title);
    // Colours the user decided change nothing of it.
    facts.Colour = ColourOption::Indexed256;
    // The colour option turns pixel pictures off and overrides the depth, but the title is no
    // matter of colour, so the same row must give the same answer again.
    EXPECT_EQ(pc::ChooseTerminalOutput(facts).Title, e.Title) << "--colour=256";
  }
}

// The real entries of this machine's terminfo database, as the choice reads them.
TEST(TerminalCapabilities, ReadsTheTerminfoEntries) {
  // The values that the cases above assume by hand through Entry, checked here against real
  // entries, so that the table does not drift away from what the database says.
  struct Expected {
    const char *Term;
    int Colours;
    bool Rgb;
    bool Alternate;
  };
  for (const Expected &e :
       {Expected{"xterm-256color", 256, false, true}, Expected{"xterm-direct", 1 << 24, true, true},
        Expected{"linux", 8, false, false}, Expected{"vt100", 0, false, false},
        Expected{"screen.xterm-256color", 256, false, true}}) {
    SCOPED_TRACE(e.Term);
    const pc::TerminfoEntry entry = pc::ReadTerminfo(e.Term);
    // An entry that is not installed ends the whole test here, so the terms after it go unchecked;
    // the comparisons below would mean nothing without it.
    ASSERT_TRUE(entry.Facts.Found);
    // xterm-direct must give the full 1 << 24, 16777216 colours, and vt100, which has none, must
    // give 0 and not a negative number, since 0 is what stands for no colour in the cases above.
    EXPECT_EQ(entry.Facts.Colours, e.Colours);
    EXPECT_EQ(entry.Facts.Rgb, e.Rgb);
    EXPECT_EQ(entry.Facts.Alternate, e.Alternate);
  }
  EXPECT_FALSE(pc::ReadTerminfo("no-such-terminal-anywhere").Facts.Found);
  // An empty TERM must be reported as not found, just like an unknown one, and not end in an
  // error.
  EXPECT_FALSE(pc::ReadTerminfo("").Facts.Found);
}

}  // namespace
