// Tests for the 8 x 8 console font.
#include "machine/font8x8.h"

#include <gtest/gtest.h>

namespace {

// Space (32) is left out because it is the one printable character whose glyph must be blank. The
// loops that should include it start at ' ' instead.
constexpr unsigned char FirstPrintable = 33;
constexpr unsigned char LastPrintable = 126;

bool IsBlank(const pc::Glyph &glyph) {
  for (std::uint8_t row : glyph) {
    if (row != 0) {
      return false;
    }
  }
  return true;
}

TEST(Font8x8, SpaceIsBlankAndEveryOtherPrintableHasPixels) {
  EXPECT_TRUE(IsBlank(pc::GlyphFor(' ')));
  for (unsigned c = FirstPrintable; c <= LastPrintable; ++c) {
    EXPECT_FALSE(IsBlank(pc::GlyphFor(static_cast<unsigned char>(c)))) << "character " << c;
  }
}

TEST(Font8x8, CodesOutsidePrintableRangeAreBlank) {
  // The counter is wider than the character code on purpose: an unsigned char would wrap from 255
  // to 0 and the loop would never end.
  for (unsigned c = 0; c <= 255; ++c) {
    if (c >= ' ' && c <= LastPrintable) {
      continue;
    }
    EXPECT_TRUE(IsBlank(pc::GlyphFor(static_cast<unsigned char>(c)))) << "character " << c;
  }
}

TEST(Font8x8, PrintableGlyphsArePairwiseDistinct) {
  for (unsigned a = ' '; a <= LastPrintable; ++a) {
    // Starting at a + 1 takes each pair once and never compares a glyph with itself: 95 characters
    // give 4465 pairs.
    for (unsigned b = a + 1; b <= LastPrintable; ++b) {
      EXPECT_NE(pc::GlyphFor(static_cast<unsigned char>(a)),
                pc::GlyphFor(static_cast<unsigned char>(b)))
          << "characters " << a << " and " << b;
    }
  }
}

TEST(Font8x8, ShapesHaveTheExpectedStructure) {
  // 'I': bars on the top and bottom rows, one centred stem between them.
  const pc::Glyph &i = pc::GlyphFor('I');
  // Row 1 must be 0x18, the two middle pixels, so a larger number in row 0 has at least one pixel
  // outside the stem.
  EXPECT_GT(i[0], i[1]);
  EXPECT_EQ(i[0], i[6]);
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(i[row], 0x18) << "row " << row;
  }
  EXPECT_EQ(i[7], 0);

  // '-': a single row in the middle band.
  const pc::Glyph &dash = pc::GlyphFor('-');
  int dashRows = 0;
  for (int row = 0; row < 8; ++row) {
    if (dash[row] != 0) {
      ++dashRows;
      EXPECT_TRUE(row >= 2 && row <= 4) << "row " << row;
    }
  }
  EXPECT_EQ(dashRows, 1);

  // '_': pixels only in the bottom rows.
  const pc::Glyph &underscore = pc::GlyphFor('_');
  // Rows 6 and 7 are not looked at here. The other tests settle them: '_' must have pixels, and
  // not in row 7, so they can only be in row 6.
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(underscore[row], 0) << "row " << row;
  }
}

TEST(Font8x8, OnlyDescendersReachTheBottomRow) {
  for (unsigned c = ' '; c <= LastPrintable; ++c) {
    const bool descender = c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
    // Comparing two truth values checks both directions: a listed letter that stops short of row 7
    // fails, and so does any other character that reaches it.
    EXPECT_EQ(pc::GlyphFor(static_cast<unsigned char>(c))[7] != 0, descender) << "character " << c;
  }
}

}  // namespace
