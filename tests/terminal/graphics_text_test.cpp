#include "graphics_text.h"

#include <gtest/gtest.h>

#include <string_view>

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

TEST_F(GraphicsTextTest, LineEndAtTheBottomMayScrollThePicture) {
  SetCursor(0, machine.WindowRows - 2);
  const Area changed = Write("\n");
  EXPECT_EQ(changed, (Area{0, 0, pc::VideoWidth, pc::VideoHeight}));
}

}  // namespace
