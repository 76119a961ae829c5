#include "graphics_text.h"

#include <gtest/gtest.h>

#include <string_view>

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
      text.Note(event);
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
  EXPECT_TRUE(text.TakeChange());
}

}  // namespace
