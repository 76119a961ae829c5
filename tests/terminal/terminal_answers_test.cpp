/*
 * Feeds terminal replies, as raw escape sequences, to ReadAnswer and checks what it gathers in a
 * TerminalAnswers. The first table covers primary attributes, the terminal's name and the evidence
 * for 24-bit colour, the second the secondary attributes' numbers. Replies that are malformed, of
 * another kind or of no interest must leave the defaults in place.
 */
#include "terminal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Direct = pc::TerminalAnswers::Direct;

// One terminal's replies and the state expected after the last of them. DirectColour has three
// values: a reply that shows the colour lost gives No, while a refused request or no reply leaves
// Unknown, so that other evidence can still decide.
struct Case {
  const char *Name;
  std::vector<std::string> Sequences;  // as the key decoder hands them over, in order
  bool Attributes;
  bool Sixels;
  std::string TerminalName;
  Direct DirectColour;
};

// What each terminal's answers (as measured, or as documented) say.
TEST(TerminalAnswers, ReadsWhatTheTerminalSays) {
  // The first number of the primary attributes is the terminal's class, and features are looked
  // for only after it: 4 in ?62;4c means sixels, 4 in ?4;6c does not. Numbers count whole, so 14
  // and 44 are no 4, and 1;2;30 is not the colour 1;2;3.
  const Case cases[] = {
      {"xterm",
       {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "\x1bP>|XTerm(379)\x1b\\"},
       true,
       false,
       "XTerm(379)",
       Direct::Unknown},
      {"xterm -ti vt340", {"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, true, true, "", Direct::Unknown},
      {"sixels last", {"\x1b[?62;4c"}, true, true, "", Direct::Unknown},
      {"a VT132's class is no feature", {"\x1b[?4;6c"}, true, false, "", Direct::Unknown},
      {"feature 14 is not 4", {"\x1b[?62;14;44c"}, true, false, "", Direct::Unknown},
      {"secondary attributes are not primary", {"\x1b[>0;4;0c"}, false, false, "", Direct::Unknown},
      {"tmux", {"\x1b[?1;2c", "\x1bP>|tmux 3.3a\x1b\\"}, true, false, "tmux 3.3a", Direct::Unknown},
      {"a name ended by BEL",
       {"\x1bP>|foot(1.13.1)\a"},
       false,
       false,
       "foot(1.13.1)",
       Direct::Unknown},
      {"a name cut at a control",
       {"\x1bP>|kitty\x01(0.26)\x1b\\"},
       false,
       false,
       "kitty",
       Direct::Unknown},
      {"a name longer than kept",
       {"\x1bP>|" + std::string(100, 'n') + "\x1b\\"},
       false,
       false,
       std::string(64, 'n'),
       Direct::Unknown},
      // DECRQSS of the colour set to 1, 2, 3: kept, in either form; or not.
      {"xterm keeps 24-bit colour",
       {"\x1bP1$r0;38:2::1:2:3m\x1b\\"},
       false,
       false,
       "",
       Direct::Yes},
      {"semicolons", {"\x1bP1$r0;38;2;1;2;3m\x1b\\"}, false, false, "", Direct::Yes},
      {"kept, then another attribute",
       {"\x1bP1$r0;38;2;1;2;3;1m\x1b\\"},
       false,
       false,
       "",
       Direct::Yes},
      {"colons, then another attribute",
       {"\x1bP1$r0;38:2::1:2:3;4m\x1b\\"},
       false,
       false,
       "",
       Direct::Yes},
      {"ended by BEL", {"\x1bP1$r0;38;2;1;2;3m\a"}, false, false, "", Direct::Yes},
      {"dropped, ended by BEL", {"\x1bP1$r0m\a"}, false, false, "", Direct::No},
      {"colons without a colour space",
       {"\x1bP1$r38:2:1:2:3m\x1b\\"},
       false,
       false,
       "",
       Direct::Yes},
      {"made the nearest of 256", {"\x1bP1$r0;38;5;16m\x1b\\"}, false, false, "", Direct::No},
      {"dropped", {"\x1bP1$r0m\x1b\\"}, false, false, "", Direct::No},
      {"another colour", {"\x1bP1$r0;38;2;1;2;30m\x1b\\"}, false, false, "", Direct::No},
      {"an invalid request says nothing", {"\x1bP0$r\x1b\\"}, false, false, "", Direct::Unknown},
      // XTGETTCAP: RGB or Tc in the terminal's own terminfo.
      {"RGB", {"\x1bP1+r524742=38\x1b\\"}, false, false, "", Direct::Yes},
      {"Tc", {"\x1bP1+r5463\x1b\\"}, false, false, "", Direct::Yes},
      {"RGB ended by BEL", {"\x1bP1+r524742=38\a"}, false, false, "", Direct::Yes},
      {"not RGB", {"\x1bP0+r524742\x1b\\"}, false, false, "", Direct::Unknown},
      {"another capability",
       {"\x1bP1+r636F6C6F7273=323536\x1b\\"},
       false,
       false,
       "",
       Direct::Unknown},
      {"RGB outweighs a colour dropped",
       {"\x1bP1+r524742\x1b\\", "\x1bP1$r0m\x1b\\"},
       false,
       false,
       "",
       Direct::Yes},
      // What the key decoder hands over besides.
      {"a status report, an OSC reply, a mouse report",
       {"\x1b[0n", "\x1b]11;rgb:0000/0000/0000\a", "\x1b[<0;1;1M"},
       false,
       false,
       "",
       Direct::Unknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh for each case but shared by all its sequences, since replies add up: in the case with
    // two, the Yes from RGB must survive the No that the dropped colour would give alone.
    pc::TerminalAnswers answers;
    for (const std::string &sequence : c.Sequences) {
      pc::ReadAnswer(sequence, answers);
    }
    EXPECT_EQ(answers.Attributes, c.Attributes);
    EXPECT_EQ(answers.Sixels, c.Sixels);
    EXPECT_EQ(answers.Name(), c.TerminalName);
    // Compared as numbers so that a failure prints readable values.
    EXPECT_EQ(static_cast<int>(answers.DirectColour), static_cast<int>(c.DirectColour));
  }
}

// The secondary attributes' first two numbers, as VTE, Konsole, mlterm,
// GNU screen and tmux answer them (measured), and at the edges.
TEST(TerminalAnswers, ReadsTheSecondaryAttributes) {
  // Only the first two numbers are kept: >65;7006;1 gives Model 65 and Version 7006. A missing
  // number reads as 0, so >;5 gives 0 and 5, and one with too many digits stops at
  // SecondaryNumberLimit instead of wrapping round.
  const struct {
    const char *Name;
    std::string Sequence;
    // Tells a reply without numbers, which is true with 0 and 0, from no such reply at all, which
    // is false with the same zeros.
    bool Secondary;
    unsigned Model;
    unsigned Version;
  } cases[] = {
      {"VTE 0.70", "\x1b[>65;7006;1c", true, 65, 7006},
      {"Konsole", "\x1b[>1;115;0c", true, 1, 115},
      {"mlterm 3.9", "\x1b[>24;279;0c", true, 24, 279},
      {"GNU screen 4.9", "\x1b[>83;40900;0c", true, 83, 40900},
      {"tmux", "\x1b[>84;0;0c", true, 84, 0},
      {"no numbers", "\x1b[>c", true, 0, 0},
      {"an empty model", "\x1b[>;5c", true, 0, 5},
      {"more than three", "\x1b[>1;2;3;4;5c", true, 1, 2},
      {"a number too long", "\x1b[>" + std::string(40, '9') + ";12345678901c", true,
       pc::SecondaryNumberLimit, pc::SecondaryNumberLimit},
      {"a colon is none of it", "\x1b[>1:2c", false, 0, 0},
      {"primary attributes", "\x1b[?65;1;9c", false, 0, 0},
      {"another answer of the kind", "\x1b[>0;1q", false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    pc::TerminalAnswers answers;
    // A sequence that is not accepted must leave no half-read number behind: after >1:2c, Model is
    // still 0, not 1.
    pc::ReadAnswer(c.Sequence, answers);
    EXPECT_EQ(answers.Secondary, c.Secondary);
    EXPECT_EQ(answers.Model, c.Model);
    EXPECT_EQ(answers.Version, c.Version);
  }
}

}  // namespace
