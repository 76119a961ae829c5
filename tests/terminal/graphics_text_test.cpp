#include "graphics_text.h"

#include <gtest/gtest.h>

#include <string_view>

#include "font8x8.h"
#include "pc_model.h"

namespace {

using pc::Area;
using pc::GraphicsText;

// Writes text as the console does: the character at the cursor, then the
// cursor one cell on (to the next row past the window's edge).
class GraphicsTextTest : public ::testing::Test {
 protected:
  void SetCursor(int column, int row) {
    machine.CursorColumn = column;
    machine.CursorRow = row;
  }

  Area Write(std::string_view characters) {
    Area changed;
    for (const char character : characters) {
      if (character == '\r') {
        machine.CursorColumn = 0;
      } else if (character == '\n') {
        ++machine.CursorRow;
      } else if (++machine.CursorColumn >= machine.WindowColumns) {
        machine.CursorColumn = 0;
        ++machine.CursorRow;
      }
      changed.Include(text.Note(character, machine));
    }
    return changed;
  }

  pc::Machine machine{4096};
  GraphicsText text;
};

TEST_F(GraphicsTextTest, KeepsTheLastMessageAndWhereItStarts) {
  SetCursor(8, 23);
  const Area changed = Write("Generating altitudes...");
  EXPECT_EQ(text.Message(), "Generating altitudes...");
  EXPECT_EQ(text.Column(), 8);
  // Its cells' pixel rows, across the picture.
  EXPECT_EQ(changed.Top, 184);
  EXPECT_EQ(changed.Bottom, 200);
  EXPECT_TRUE(text.TakeChange());
  EXPECT_FALSE(text.TakeChange());

  SetCursor(8, 23);
  Write(" Generating shadows... ");
  EXPECT_EQ(text.Message(), " Generating shadows... ");
  EXPECT_TRUE(text.TakeChange());
  EXPECT_FALSE(text.EndsInBreakMark());
}

TEST_F(GraphicsTextTest, BreakMarkFollowsTheMessage) {
  SetCursor(8, 23);
  Write("Generating altitudes...^C\r\n");
  EXPECT_EQ(text.Message(), "Generating altitudes...^C");
  EXPECT_TRUE(text.EndsInBreakMark());
  Write("x");
  EXPECT_FALSE(text.EndsInBreakMark());
}

TEST_F(GraphicsTextTest, ClearForgetsEverything) {
  SetCursor(0, 0);
  Write("^C\r\n");
  text.Clear();
  EXPECT_EQ(text.Message(), "");
  EXPECT_FALSE(text.EndsInBreakMark());
  EXPECT_TRUE(text.TakeChange());
}

// The copy shows a character for as long as its cell keeps most of its
// glyph: points plotted over it take it away, one character at a time.
TEST_F(GraphicsTextTest, ShownWhileThePictureShowsIt) {
  machine.Attribute = 15;
  SetCursor(8, 23);
  for (const char character : std::string_view(" Generating shadows... ")) {
    // Drawn as the console draws it: glyph pixels in the attribute, the rest black.
    const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(character));
    for (int line = 0; line < 8; ++line) {
      for (int bit = 0; bit < 8; ++bit) {
        const int x = machine.CursorColumn * 8 + bit;
        const int y = machine.CursorRow * 8 + line;
        const bool set = ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
        machine.Video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = set ? 15 : 0;
      }
    }
    Write(std::string_view(&character, 1));
  }
  EXPECT_EQ(text.Shown(machine), " Generating shadows...");
  // Cover the cell of the 'G' (column 9) wholly, and a few pixels of the 'e'.
  const auto plot = [this](int x, int y) {
    machine.Video[static_cast<std::size_t>(y * pc::VideoWidth + x)] = 130;
  };
  for (int y = 184; y < 192; ++y) {
    for (int x = 72; x < 80; ++x) {
      plot(x, y);
    }
  }
  for (int y = 184; y < 192; ++y) {
    plot(80 + 1, y);
  }
  // And most of the 'n' (column 11), though not all.
  for (int y = 184; y < 192; ++y) {
    for (int x = 88; x < 94; ++x) {
      plot(x, y);
    }
  }
  EXPECT_EQ(text.Shown(machine), "  e erating shadows...");
  // Shading passes over every column of the message: nothing is left.
  for (int y = 184; y < 192; ++y) {
    for (int x = 64; x < 248; ++x) {
      plot(x, y);
    }
  }
  EXPECT_EQ(text.Shown(machine), "");
}

TEST_F(GraphicsTextTest, LineEndAtTheBottomMayScrollThePicture) {
  SetCursor(0, machine.WindowRows - 2);
  const Area changed = Write("\n");
  EXPECT_EQ(changed, (Area{0, 0, pc::VideoWidth, pc::VideoHeight}));
}

}  // namespace
