#include "graphics_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/font8x8.h"
#include "machine/frame.h"

namespace {

using pc::ConsoleEvent;
using pc::GraphicsText;

// Writes text as the console reports it: each character drawn at the cursor,
// then the cursor one cell on (to the next row past the window's edge).
class GraphicsTextTest : public ::testing::Test {
 protected:
  void SetCursor(int column, int row) {
    column_ = column;
    row_ = row;
  }

  void Write(std::string_view characters, bool breakMark = false) {
    for (const char character : characters) {
      ConsoleEvent event{character,
                         false,
                         breakMark,
                         static_cast<std::int16_t>(column_),
                         static_cast<std::int16_t>(row_),
                         0,
                         0};
      if (character == '\r') {
        column_ = 0;
      } else if (character == '\n') {
        ++row_;
      } else {
        event.Drawn = true;
        if (++column_ >= Columns) {
          column_ = 0;
          ++row_;
        }
      }
      event.CursorColumn = static_cast<std::int16_t>(column_);
      event.CursorRow = static_cast<std::int16_t>(row_);
      text.Note(event, 15);
    }
  }

  static constexpr int Columns = 80;
  int column_ = 0;
  int row_ = 0;
  GraphicsText text;
};

TEST_F(GraphicsTextTest, KeepsTheLastMessageAndWhereItStarts) {
  SetCursor(8, 23);
  Write("Generating altitudes...");
  EXPECT_EQ(text.Message(), "Generating altitudes...");
  EXPECT_EQ(text.Column(), 8);

  SetCursor(8, 23);
  Write(" Generating shadows... ");
  EXPECT_EQ(text.Message(), " Generating shadows... ");
  EXPECT_FALSE(text.EndsInBreakMark());
}

// The copy shows a character for as long as its cell keeps most of its
// glyph: points plotted over it take it away, one character at a time.
TEST_F(GraphicsTextTest, ShownWhileThePictureShowsIt) {
  std::array<std::uint8_t, pc::VideoBytes> video{};
  SetCursor(8, 23);
  for (const char character : std::string_view(" Generating shadows... ")) {
    // Drawn as the console draws it: glyph pixels in colour 15, the rest black.
    const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(character));
    for (int line = 0; line < 8; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const int x = column_ * 8 + bit;
        const int y = row_ * 8 + line;
        const bool set = ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
        video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = set ? 15 : 0;
      }
    }
    Write(std::string_view(&character, 1));
  }
  EXPECT_EQ(text.Shown(video), " Generating shadows...");
  const auto plot = [&video](int x, int y) {
    video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = 130;
  };
  // Cover the cell of the 'G' (column 9) wholly, one pixel column of the
  // 'e', and most of the 'n' (column 11), though not all.
  for (int y = 184; y < 192; ++y) {
    for (int x = 72; x < 80; ++x) {
      plot(x, y);
    }
    plot(81, y);
    for (int x = 88; x < 94; ++x) {
      plot(x, y);
    }
  }
  EXPECT_EQ(text.Shown(video), "  e erating shadows...");
  // Shading passes over every column of the message: nothing is left.
  for (int y = 184; y < 192; ++y) {
    for (int x = 64; x < 248; ++x) {
      plot(x, y);
    }
  }
  EXPECT_EQ(text.Shown(video), "");
}

TEST_F(GraphicsTextTest, BreakMarkFollowsTheMessage) {
  SetCursor(8, 23);
  Write("Generating altitudes...");
  Write("^C\r\n", true);
  EXPECT_EQ(text.Message(), "Generating altitudes...^C");
  EXPECT_TRUE(text.EndsInBreakMark());
  Write("x");
  EXPECT_FALSE(text.EndsInBreakMark());
}

TEST_F(GraphicsTextTest, TypedCaretCIsNoBreakMark) {
  SetCursor(0, 0);
  Write("^C\r\n");
  EXPECT_FALSE(text.EndsInBreakMark());
}

TEST_F(GraphicsTextTest, ClearForgetsEverything) {
  SetCursor(0, 0);
  Write("^C\r\n", true);
  text.Clear();
  EXPECT_EQ(text.Message(), "");
  EXPECT_FALSE(text.EndsInBreakMark());
}

}  // namespace
