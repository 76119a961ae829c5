// An 8 x 8 font of our own design: 2-pixel vertical strokes, capitals on
// rows 0..6, lowercase x-height on rows 2..6, descenders reaching row 7.
#include "font8x8.h"

#include <cstddef>
#include <string_view>

namespace pc {
namespace {

// One row of ASCII art: 'X' is a set pixel, '.' a clear one.
constexpr std::uint8_t Row(std::string_view pixels) {
  // The loop shifts once per pixel, so a ninth would push the first out of the byte, and a row of
  // seven would land one column too far right.
  if (pixels.size() != 8) {
    // Font is constexpr, so these rows are evaluated by the compiler, where reaching a throw is an
    // error: a misdrawn row stops the build and never becomes an exception at run time.
    throw "a glyph row must be 8 pixels wide";
  }
  std::uint8_t bits = 0;
  for (char pixel : pixels) {
    if (pixel != 'X' && pixel != '.') {
      // A slip such as a small 'x' or a space would otherwise pass for a clear pixel.
      throw "a glyph row may only hold 'X' and '.'";
    }
    // The leftmost pixel ends in the highest bit: "...XX..." gives 00011000, or 0x18, and
    // ".XX....." gives 0x60. The shift is done in int, hence the cast back to a byte.
    bits = static_cast<std::uint8_t>((bits << 1) | (pixel == 'X' ? 1 : 0));
  }
  return bits;
}

// Eight rows of ASCII art, top first; the bottom row defaults to blank.
constexpr Glyph Draw(std::string_view r0, std::string_view r1, std::string_view r2,
                     std::string_view r3, std::string_view r4, std::string_view r5,
                     std::string_view r6, std::string_view r7 = "........") {
  // Byte 0 is the top row. Most glyphs leave out r7, and that blank row keeps one line of text
  // apart from the next.
  return {Row(r0), Row(r1), Row(r2), Row(r3), Row(r4), Row(r5), Row(r6), Row(r7)};
}

// Builds the table indexed by character code. The braces zero every glyph first, so codes that get
// no drawing here, the controls 0 to 31, the space and 127, come out blank. Glyphs are mostly
// drawn in columns 1 to 6; column 7 is left clear as the gap to the next character.
constexpr std::array<Glyph, 128> BuildFont() {
  std::array<Glyph, 128> font{};
  // The glyphs are drawn as ASCII art, one string a row.
  // clang-format off
  // Punctuation and symbols.
  font['!'] = Draw("...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "........",
                   "...XX...");
  // The strokes stand in columns 1-2 and 5-6, either side of the apostrophe's 3-4, each row being
  // 0x66.
  font['"'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "........",
                   "........",
                   "........",
                   "........");
  // One of the few glyphs that start in column 0: its bars are seven pixels wide, 0xFE, and column
  // 7 still stays clear.
  font['#'] = Draw(".XX.XX..",
                   ".XX.XX..",
                   "XXXXXXX.",
                   ".XX.XX..",
                   "XXXXXXX.",
                   ".XX.XX..",
                   ".XX.XX..");
  // The S shape is squeezed into rows 1 to 5 so that the stroke can show above and below it.
  font['$'] = Draw("...XX...",
                   "..XXXXX.",
                   ".XX.....",
                   "..XXXX..",
                   ".....XX.",
                   ".XXXXX..",
                   "...XX...");
  // The slash moves left a step per row, from columns 5-6 in row 1 to 1-2 in row 5; the pixels
  // beside it form the two dots.
  font['%'] = Draw("........",
                   ".XX..XX.",
                   ".XX.XX..",
                   "...XX...",
                   "..XX.XX.",
                   ".XX..XX.",
                   "........");
  // The lower loop needs column 0 in rows 4 and 5, so that its tail can still end in column 6.
  font['&'] = Draw("..XXX...",
                   ".XX.XX..",
                   "..XXX...",
                   ".XXX.XX.",
                   "XX.XXX..",
                   "XX..XX..",
                   ".XXX.XX.");
  // The same three rows as the comma, four rows higher; change the two together.
  font['\''] = Draw("...XX...",
                    "...XX...",
                    "..XX....",
                    "........",
                    "........",
                    "........",
                    "........");
  // An exact mirror image of ')': columns 4-5 here answer to 2-3 there, since a column c is
  // mirrored to 7 - c.
  font['('] = Draw("....XX..",
                   "...XX...",
                   "..XX....",
                   "..XX....",
                   "..XX....",
                   "...XX...",
                   "....XX..");
  font[')'] = Draw("..XX....",
                   "...XX...",
                   "....XX..",
                   "....XX..",
                   "....XX..",
                   "...XX...",
                   "..XX....");
  // Symmetric about row 3 and about the middle of the cell: 0x66, 0x3C, 0x7E, 0x3C, 0x66 in rows 1
  // to 5.
  font['*'] = Draw("........",
                   ".XX..XX.",
                   "..XXXX..",
                   ".XXXXXX.",
                   "..XXXX..",
                   ".XX..XX.",
                   "........");
  // The crossbar is row 3, the same row and width as '-', so the two signs line up side by side.
  font['+'] = Draw("........",
                   "...XX...",
                   "...XX...",
                   ".XXXXXX.",
                   "...XX...",
                   "...XX...",
                   "........");
  // The tail ends in row 6, not in the descender row, so it takes no eighth string. Rows 4 to 6
  // are also the lower half of ';'.
  font[','] = Draw("........",
                   "........",
                   "........",
                   "........",
                   "...XX...",
                   "...XX...",
                   "..XX....");
  font['-'] = Draw("........",
                   "........",
                   "........",
                   ".XXXXXX.",
                   "........",
                   "........",
                   "........");
  // A square of two by two pixels standing on the baseline, row 6. The dots of ':' are as large,
  // but the lower one sits a row higher, in rows 4 and 5.
  font['.'] = Draw("........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "...XX...",
                   "...XX...");
  // Seven rows for five steps: the first and last steps take two rows each, which keeps the slope
  // even about the middle. The backslash is its mirror image.
  font['/'] = Draw(".....XX.",
                   ".....XX.",
                   "....XX..",
                   "...XX...",
                   "..XX....",
                   ".XX.....",
                   ".XX.....");

  // Digits.
  font['0'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX.XXX.",
                   ".XXX.XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // The foot, 0x7E, and the flag on the left keep it apart from 'l', 'I' and '|', which share its
  // stem in columns 3-4.
  font['1'] = Draw("...XX...",
                   "..XXX...",
                   ".XXXX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   ".XXXXXX.");
  font['2'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".....XX.",
                   "....XX..",
                   "...XX...",
                   "..XX....",
                   ".XXXXXX.");
  // The middle bar starts in column 3, leaving the left side open; with 0x3C there and closed
  // sides it would be an '8'.
  font['3'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".....XX.",
                   "...XXX..",
                   ".....XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // The stem stays in columns 4-5 for the whole height, and the bar in row 4 crosses it and runs
  // one column beyond.
  font['4'] = Draw("....XX..",
                   "...XXX..",
                   "..XXXX..",
                   ".XX.XX..",
                   ".XXXXXX.",
                   "....XX..",
                   "....XX..");
  // The square top left corner, 0x7E over 0x60, is what tells it from 'S', whose top is 0x3C over
  // 0x66.
  font['5'] = Draw(".XXXXXX.",
                   ".XX.....",
                   ".XXXXX..",
                   ".....XX.",
                   ".....XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // Turned by half a circle this is exactly the '9': row 0 here, 0x1C, reversed is 0x38, the last
  // row there.
  font['6'] = Draw("...XXX..",
                   "..XX....",
                   ".XX.....",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  font['7'] = Draw(".XXXXXX.",
                   ".....XX.",
                   "....XX..",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...");
  // Differs from 'B' only in rows 0, 3 and 6, which are 0x3C here and 0x7C there: the one pixel in
  // column 1 squares off the letter's left edge.
  font['8'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  font['9'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.",
                   ".....XX.",
                   "....XX..",
                   "..XXX...");

  // More symbols.
  font[':'] = Draw("........",
                   "...XX...",
                   "...XX...",
                   "........",
                   "...XX...",
                   "...XX...",
                   "........");
  // The upper dot is that of ':', and what hangs below is the comma, row for row.
  font[';'] = Draw("........",
                   "...XX...",
                   "...XX...",
                   "........",
                   "...XX...",
                   "...XX...",
                   "..XX....");
  // The point is in column 1 at row 3 and the arms reach column 5. '>' covers the same columns 1
  // to 5, so it is the mirror image moved one column left.
  font['<'] = Draw("....XX..",
                   "...XX...",
                   "..XX....",
                   ".XX.....",
                   "..XX....",
                   "...XX...",
                   "....XX..");
  // The bars lie in rows 2 and 4, one above and one below the row of '-'.
  font['='] = Draw("........",
                   "........",
                   ".XXXXXX.",
                   "........",
                   ".XXXXXX.",
                   "........",
                   "........");
  font['>'] = Draw(".XX.....",
                   "..XX....",
                   "...XX...",
                   "....XX..",
                   "...XX...",
                   "..XX....",
                   ".XX.....");
  // Row 5 is the gap and row 6 the dot, just as in '!', so the two marks end alike.
  font['?'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".....XX.",
                   "....XX..",
                   "...XX...",
                   "........",
                   "...XX...");
  // The ring stays open at the lower right: row 5 has only the left stroke, 0x60, before the
  // closing curve in row 6.
  font['@'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX.XXX.",
                   ".XX.XXX.",
                   ".XX.XX..",
                   ".XX.....",
                   "..XXXX..");

  // Capitals.
  font['A'] = Draw("...XX...",
                   "..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXXX.",
                   ".XX..XX.",
                   ".XX..XX.");
  // Rows 0 to 3 are shared with 'P' and 'R'; the three letters part only from row 4 down.
  font['B'] = Draw(".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..");
  // 'G' is this letter with a bar and a right side added in rows 3 to 6; the top three rows are
  // the same.
  font['C'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....",
                   ".XX..XX.",
                   "..XXXX..");
  // The right side steps in at rows 1 and 5, 0x6C, while the left edge stays straight, so it
  // cannot be taken for 'O'.
  font['D'] = Draw(".XXXX...",
                   ".XX.XX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX.XX..",
                   ".XXXX...");
  // 'F' has the same rows 0 to 5 and leaves out the bottom bar. The middle bar is a pixel shorter
  // than the outer ones, 0x7C against 0x7E.
  font['E'] = Draw(".XXXXXX.",
                   ".XX.....",
                   ".XX.....",
                   ".XXXXX..",
                   ".XX.....",
                   ".XX.....",
                   ".XXXXXX.");
  font['F'] = Draw(".XXXXXX.",
                   ".XX.....",
                   ".XX.....",
                   ".XXXXX..",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....");
  font['G'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX.....",
                   ".XX.XXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.");
  // The crossbar is in the middle row, 3; that of 'A' lies in row 4, beneath its pointed top.
  font['H'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.");
  // The short bars at top and foot, 0x3C, tell it from '|', which has the same stem for the same
  // seven rows.
  font['I'] = Draw("..XXXX..",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "..XXXX..");
  font['J'] = Draw("...XXXX.",
                   ".....XX.",
                   ".....XX.",
                   ".....XX.",
                   ".....XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // Symmetric about row 3, where arm and leg meet the stem in a run of three pixels.
  font['K'] = Draw(".XX..XX.",
                   ".XX.XX..",
                   ".XXXX...",
                   ".XXX....",
                   ".XXXX...",
                   ".XX.XX..",
                   ".XX..XX.");
  font['L'] = Draw(".XX.....",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....",
                   ".XXXXXX.");
  // Two strokes of two pixels and a middle one need seven columns, so this letter starts in column
  // 0 and its middle stroke is one pixel wide: "XX.X.XX." is 0xD6.
  font['M'] = Draw("XX...XX.",
                   "XXX.XXX.",
                   "XXXXXXX.",
                   "XX.X.XX.",
                   "XX...XX.",
                   "XX...XX.",
                   "XX...XX.");
  // The diagonal goes down a column per row: it fills column 3 in row 1, both 3 and 4 in row 2,
  // and column 4 in row 3.
  font['N'] = Draw(".XX..XX.",
                   ".XXX.XX.",
                   ".XXXXXX.",
                   ".XX.XXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.");
  // Empty inside, where '0' carries a diagonal in rows 2 and 3; those two rows are the only
  // difference between the two.
  font['O'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  font['P'] = Draw(".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....");
  // The bowl closes in row 5, one row sooner than in 'O', so the tail fits in row 6 and the
  // capital stays out of the descender row.
  font['Q'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX.XXX.",
                   "..XXXX..",
                   ".....XX.");
  font['R'] = Draw(".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..",
                   ".XXXX...",
                   ".XX.XX..",
                   ".XX..XX.");
  font['S'] = Draw("..XXXX..",
                   ".XX..XX.",
                   ".XX.....",
                   "..XXXX..",
                   ".....XX.",
                   ".XX..XX.",
                   "..XXXX..");
  font['T'] = Draw(".XXXXXX.",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...");
  font['U'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // Rows 0 to 4 are those of 'U'; only the last two differ, narrowing to 0x3C and then 0x18.
  font['V'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..",
                   "...XX...");
  // Exactly 'M' upside down: row n here is row 6 - n there, so a change to either belongs in both.
  font['W'] = Draw("XX...XX.",
                   "XX...XX.",
                   "XX...XX.",
                   "XX.X.XX.",
                   "XXXXXXX.",
                   "XXX.XXX.",
                   "XX...XX.");
  font['X'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..",
                   "...XX...",
                   "..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.");
  font['Y'] = Draw(".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..",
                   "...XX...",
                   "...XX...",
                   "...XX...");
  // Each row between the bars moves the stroke one column left, from 0x06 in row 1 to 0x60 in row
  // 5.
  font['Z'] = Draw(".XXXXXX.",
                   ".....XX.",
                   "....XX..",
                   "...XX...",
                   "..XX....",
                   ".XX.....",
                   ".XXXXXX.");

  // Brackets and friends.
  font['['] = Draw("..XXXX..",
                   "..XX....",
                   "..XX....",
                   "..XX....",
                   "..XX....",
                   "..XX....",
                   "..XXXX..");
  // The source's '\\' is a single character, code 92, so this fills one entry of the table.
  font['\\'] = Draw(".XX.....",
                    ".XX.....",
                    "..XX....",
                    "...XX...",
                    "....XX..",
                    ".....XX.",
                    ".....XX.");
  font[']'] = Draw("..XXXX..",
                   "....XX..",
                   "....XX..",
                   "....XX..",
                   "....XX..",
                   "....XX..",
                   "..XXXX..");
  // Confined to rows 0 to 2. CtrlBreakCheck writes this sign before the 'C' of its mark.
  font['^'] = Draw("...XX...",
                   "..XXXX..",
                   ".XX..XX.",
                   "........",
                   "........",
                   "........",
                   "........");
  // The only glyph that lights column 7: at 0xFF from edge to edge, neighbouring underscores join
  // into an unbroken line.
  font['_'] = Draw("........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "XXXXXXXX");
  font['`'] = Draw("..XX....",
                   "...XX...",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........");

  // Lowercase.
  font['a'] = Draw("........",
                   "........",
                   "..XXXX..",
                   ".....XX.",
                   "..XXXXX.",
                   ".XX..XX.",
                   "..XXXXX.");
  // 'd' is the mirror image: 0x60 and 0x7C here become 0x06 and 0x3E there.
  font['b'] = Draw(".XX.....",
                   ".XX.....",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..");
  font['c'] = Draw("........",
                   "........",
                   "..XXXX..",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....",
                   "..XXXX..");
  font['d'] = Draw(".....XX.",
                   ".....XX.",
                   "..XXXXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.");
  // The bar in row 4 closes the upper half, and row 5 keeps only the left stroke; 'c' is the same
  // outline without the bar and the right side.
  font['e'] = Draw("........",
                   "........",
                   "..XXXX..",
                   ".XX..XX.",
                   ".XXXXXX.",
                   ".XX.....",
                   "..XXXX..");
  // The crossbar lies in row 2, the top of the small letters, as it does in 't'.
  font['f'] = Draw("...XXX..",
                   "..XX....",
                   ".XXXXX..",
                   "..XX....",
                   "..XX....",
                   "..XX....",
                   "..XX....");
  // One of five glyphs that pass an eighth row, with 'j', 'p', 'q' and 'y'. The bowl ends in row
  // 5, a row above the baseline, to leave two rows for the tail.
  font['g'] = Draw("........",
                   "........",
                   "..XXXXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.",
                   ".....XX.",
                   "..XXXX..");
  // From row 2 down this is 'n'; the stem in rows 0 and 1 is all that is added.
  font['h'] = Draw(".XX.....",
                   ".XX.....",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.");
  // The dot is one row high, since row 1 must stay clear to part it from the stem that begins in
  // row 2.
  font['i'] = Draw("...XX...",
                   "........",
                   "..XXX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "..XXXX..");
  font['j'] = Draw(".....XX.",
                   "........",
                   "....XXX.",
                   ".....XX.",
                   ".....XX.",
                   ".....XX.",
                   ".XX..XX.",
                   "..XXXX..");
  font['k'] = Draw(".XX.....",
                   ".XX.....",
                   ".XX..XX.",
                   ".XX.XX..",
                   ".XXXX...",
                   ".XX.XX..",
                   ".XX..XX.");
  // The flag at the top left and the foot are those of 'i', so the two differ only in rows 0 to 2,
  // where the dot gives way to the stem.
  font['l'] = Draw("..XXX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "..XXXX..");
  // As in the capital, three strokes take columns 0 to 6 and the middle one is a single pixel
  // wide, 0xD6.
  font['m'] = Draw("........",
                   "........",
                   "XXXXXX..",
                   "XX.X.XX.",
                   "XX.X.XX.",
                   "XX.X.XX.",
                   "XX.X.XX.");
  font['n'] = Draw("........",
                   "........",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.");
  font['o'] = Draw("........",
                   "........",
                   "..XXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..");
  // The mirror image of 'q', descender included.
  font['p'] = Draw("........",
                   "........",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XXXXX..",
                   ".XX.....",
                   ".XX.....");
  // Differs from 'g' in row 7 alone: the tail goes straight down, 0x06, instead of curling to the
  // left, 0x3C.
  font['q'] = Draw("........",
                   "........",
                   "..XXXXX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.",
                   ".....XX.",
                   ".....XX.");
  font['r'] = Draw("........",
                   "........",
                   ".XXXXX..",
                   ".XX..XX.",
                   ".XX.....",
                   ".XX.....",
                   ".XX.....");
  font['s'] = Draw("........",
                   "........",
                   "..XXXXX.",
                   ".XX.....",
                   "..XXXX..",
                   ".....XX.",
                   ".XXXXX..");
  font['t'] = Draw("...XX...",
                   "...XX...",
                   ".XXXXXX.",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "....XXX.");
  font['u'] = Draw("........",
                   "........",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.");
  // The same as rows 2 to 6 of the capital 'V'.
  font['v'] = Draw("........",
                   "........",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXX..",
                   "...XX...");
  font['w'] = Draw("........",
                   "........",
                   "XX...XX.",
                   "XX.X.XX.",
                   "XX.X.XX.",
                   "XXXXXXX.",
                   ".XX.XX..");
  // The capital with its first and last rows taken off, five rows instead of seven.
  font['x'] = Draw("........",
                   "........",
                   ".XX..XX.",
                   "..XXXX..",
                   "...XX...",
                   "..XXXX..",
                   ".XX..XX.");
  // Rows 3 to 7 are those of 'g'; only row 2 differs, open here as 0x66 and closed there as 0x3E.
  font['y'] = Draw("........",
                   "........",
                   ".XX..XX.",
                   ".XX..XX.",
                   ".XX..XX.",
                   "..XXXXX.",
                   ".....XX.",
                   "..XXXX..");
  // The capital without its rows 1 and 5, so the stroke takes three steps between the bars instead
  // of five.
  font['z'] = Draw("........",
                   "........",
                   ".XXXXXX.",
                   "....XX..",
                   "...XX...",
                   "..XX....",
                   ".XXXXXX.");

  // Last symbols.
  font['{'] = Draw("....XXX.",
                   "...XX...",
                   "...XX...",
                   ".XXX....",
                   "...XX...",
                   "...XX...",
                   "....XXX.");
  // Row 7 is blank here too, so bars in rows of text one above the other leave a gap of one pixel.
  font['|'] = Draw("...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...",
                   "...XX...");
  // The mirror image of '{': the outer rows 0x0E there are 0x70 here, and the point in row 3 the
  // other way round.
  font['}'] = Draw(".XXX....",
                   "...XX...",
                   "...XX...",
                   "....XXX.",
                   "...XX...",
                   "...XX...",
                   ".XXX....");
  // Unchanged by a half turn about its middle row: 0x32 in row 2 reversed is 0x4C, row 4.
  font['~'] = Draw("........",
                   "........",
                   "..XX..X.",
                   ".XXXXXX.",
                   ".X..XX..",
                   "........",
                   "........");

  // clang-format on
  return font;
}

// As a constexpr object the whole table, 128 glyphs of eight rows, is worked out during the build,
// so it is ready before any code runs and nothing can write to it.
constexpr std::array<Glyph, 128> Font = BuildFont();
// The picture for codes outside the table. It is an object of its own, not a temporary, because
// GlyphFor hands out a reference to it.
constexpr Glyph Blank{};

}  // namespace

// Never fails: codes 0 to 127 have an entry and 128 to 255 get Blank. The parameter is unsigned
// because a plain char may be negative; DrawGlyph casts before it calls. The reference stays good
// for the whole run, since both objects it can name are static.
const Glyph &GlyphFor(unsigned char character) {
  // 'A' is code 65 and gives Font[65]; code 200 is not below 128 and gives Blank, where indexing
  // would read past the table.
  return character < Font.size() ? Font[character] : Blank;
}

}  // namespace pc
