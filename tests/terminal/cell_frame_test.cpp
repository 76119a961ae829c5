#include "cell_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using pc::Cell;
using pc::CellFrame;

// Writes readable tokens instead of control sequences.
class TokenWriter : public pc::CellWriter {
 public:
  void MoveTo(std::string &out, int column, int row) const override {
    out += "<m" + std::to_string(column) + "," + std::to_string(row) + ">";
  }
  void MoveFrom(std::string &out, int fromColumn, int fromRow, int column, int row) const override {
    for (const auto &[mark, number] :
         {std::pair{'<', fromColumn}, {',', fromRow}, {':', column}, {',', row}}) {
      out += mark;
      out += std::to_string(number);
    }
    out += '>';
  }
  void Colours(std::string &out, std::int32_t foreground, std::int32_t background) const override {
    out += "<c" + std::to_string(foreground) + "," + std::to_string(background) + ">";
  }
  void Foreground(std::string &out, std::int32_t colour) const override {
    out += "<f" + std::to_string(colour) + ">";
  }
  void Background(std::string &out, std::int32_t colour) const override {
    out += "<b" + std::to_string(colour) + ">";
  }
  void ResetAttributes(std::string &out) const override { out += "<0>"; }
};

class CellFrameTest : public ::testing::Test {
 protected:
  CellFrameTest() {
    frame.Resize(3, 2);
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 3; ++column) {
        frame.Set(column, row, Cell{U'x', 1, 2});
      }
    }
  }

  std::string Compose(int left = 10, int top = 5) {
    std::string out;
    frame.Compose(out, writer, left, top);
    return out;
  }

  // What a paced frame sends: cells still changing wait.
  std::string ComposeSettled() {
    std::string out;
    frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
    return out;
  }

  CellFrame frame;
  TokenWriter writer;
};

TEST_F(CellFrameTest, FirstFrameWritesEveryCellOnce) {
  EXPECT_EQ(Compose(), "<m10,5><c1,2>xxx<13,5:10,6>xxx<0>");
}

TEST_F(CellFrameTest, UnchangedFrameWritesNothing) {
  Compose();
  frame.Set(1, 1, Cell{U'x', 1, 2});  // the same as shown
  EXPECT_EQ(Compose(), "");
}

TEST_F(CellFrameTest, OnlyChangedRunsAreRewritten) {
  Compose();
  frame.Set(1, 0, Cell{U'y', 1, 2});
  EXPECT_EQ(Compose(), "<m11,5><c1,2>y<0>");
  frame.Set(0, 1, Cell{U'a', 1, 3});
  frame.Set(2, 1, Cell{U'b', 4, 3});
  EXPECT_EQ(Compose(), "<m10,6><c1,3>a<11,6:12,6><f4>b<0>");
  frame.Set(0, 0, Cell{U'c', 1, 2});
  frame.Set(1, 0, Cell{U'd', 1, 9});
  EXPECT_EQ(Compose(), "<m10,5><c1,2>c<b9>d<0>");
}

TEST_F(CellFrameTest, ResizeForgetsWhatWasShown) {
  Compose();
  frame.Resize(3, 2);
  frame.Set(2, 1, Cell{U'x', 1, 2});
  EXPECT_EQ(Compose(0, 0), "<m2,1><c1,2>x<0>");
}

TEST_F(CellFrameTest, CellsOutsideTheFrameAreIgnored) {
  Compose();
  frame.Set(3, 0, Cell{U'z', 1, 2});
  frame.Set(-1, 0, Cell{U'z', 1, 2});
  frame.Set(0, 2, Cell{U'z', 1, 2});
  EXPECT_EQ(Compose(), "");
}

// A colour that does not matter is not set: a blank needs only its
// background, and the foreground in force stays known for the next cell.
TEST_F(CellFrameTest, ColoursThatDoNotMatterAreNotWritten) {
  Compose();
  frame.Set(0, 0, Cell{U' ', pc::AnyColour, 7});
  frame.Set(1, 0, Cell{U'y', 1, 7});
  frame.Set(2, 0, Cell{U'#', pc::AnyColour, pc::AnyColour});
  EXPECT_EQ(Compose(), "<m10,5><b7>\x20<f1>y#<0>");
}

// With a budget the frame stops early; the next one goes on where it
// stopped, before the rows above it that changed meanwhile.
TEST_F(CellFrameTest, BudgetSpreadsTheCellsOverFrames) {
  std::string out;
  frame.Compose(out, writer, 0, 0, 20);
  EXPECT_EQ(out, "<m0,0><c1,2>xxx<3,0:0,1>x<0>");
  EXPECT_TRUE(frame.Pending());
  frame.Set(0, 0, Cell{U'z', 1, 2});
  out.clear();
  frame.Compose(out, writer, 0, 0);
  EXPECT_EQ(out, "<m1,1><c1,2>xx<3,1:0,0>z<0>");
  EXPECT_FALSE(frame.Pending());
}

// A frame with more to send than its budget takes the cells that share
// colours together: first those of the pair of the cell that waited longest,
// then a pair that keeps a colour in force before a larger one that does not.
TEST_F(CellFrameTest, BehindTheCellsOfOnePairGoTogether) {
  frame.Resize(5, 1);
  const Cell a{U'a', 1, 2};
  const Cell c{U'c', 6, 7};
  const Cell row[] = {a, c, a, Cell{U'd', 1, 5}, c};
  for (int column = 0; column < 5; ++column) {
    frame.Set(column, 0, row[column]);
  }
  std::string out;
  EXPECT_TRUE(frame.Compose(out, writer, 0, 0, 30));
  EXPECT_EQ(out, "<m0,0><c1,2>a<1,0:2,0>a<b5>d<4,0:1,0><c6,7>c<0>");
  EXPECT_EQ(Compose(0, 0), "<m4,0><c6,7>c<0>");
  EXPECT_FALSE(frame.Pending());
}

// Settling: a cell waits until it has held still for a few frames, so that
// a cell drawn several times in quick succession goes out once; one that
// keeps changing still goes out after a while; without settling everything
// goes at once.
TEST_F(CellFrameTest, SettlingSendsACellOnceItHoldsStill) {
  Compose();
  frame.Set(0, 0, Cell{U'a', 1, 2});
  EXPECT_EQ(ComposeSettled(), "");
  frame.Set(0, 0, Cell{U'b', 1, 2});
  for (std::uint32_t n = 0; n < CellFrame::QuietCalls; ++n) {
    EXPECT_EQ(ComposeSettled(), "") << n;
  }
  EXPECT_EQ(ComposeSettled(), "<m0,0><c1,2>b<0>");
  for (std::uint32_t n = 0; n < CellFrame::SettleCalls; ++n) {
    frame.Set(1, 1, Cell{static_cast<char32_t>(U'c' + n), 1, 2});
    EXPECT_EQ(ComposeSettled(), "") << n;
  }
  frame.Set(1, 1, Cell{U'z', 1, 2});
  EXPECT_EQ(ComposeSettled(), "<m1,1><c1,2>z<0>");
  frame.Set(2, 1, Cell{U'q', 1, 2});
  EXPECT_EQ(Compose(0, 0), "<m2,1><c1,2>q<0>");
}

// A cell over a picture still being drawn waits for the rest of it, however
// still it holds, but not for ever; once finished it waits only to settle.
TEST_F(CellFrameTest, UnfinishedCellWaitsForTheRestOfItsPicture) {
  Compose();
  frame.Set(0, 0, Cell{U'a', 1, 2}, true);
  for (std::uint32_t n = 0; n < CellFrame::UnfinishedCalls; ++n) {
    ASSERT_EQ(ComposeSettled(), "") << n;
  }
  EXPECT_EQ(ComposeSettled(), "<m0,0><c1,2>a<0>");
  frame.Set(2, 0, Cell{U'b', 1, 2}, true);
  ComposeSettled();
  frame.Set(2, 0, Cell{U'c', 1, 2});
  for (std::uint32_t n = 0; n < CellFrame::QuietCalls; ++n) {
    EXPECT_EQ(ComposeSettled(), "") << n;
  }
  EXPECT_EQ(ComposeSettled(), "<m2,0><c1,2>c<0>");
}

// Cells the terminal was cleared to are not sent again.
TEST_F(CellFrameTest, CellsAssumedShownAreNotSent) {
  frame.Resize(3, 1);
  frame.AssumeShown(Cell{U' ', pc::AnyColour, 0});
  frame.Set(0, 0, Cell{U' ', pc::AnyColour, 0});
  frame.Set(2, 0, Cell{U'x', 1, 2});
  EXPECT_EQ(Compose(0, 0), "<m2,0><c1,2>x<0>");
}

// From where the cursor is known to stand the writer is asked for the way
// there; after a cell in the terminal's last column it is not known.
TEST_F(CellFrameTest, MovesFromWhereTheCursorStands) {
  frame.Resize(4, 2);
  frame.SetScreenColumns(14);
  for (const auto &[column, row] : {std::pair{0, 0}, {1, 1}, {3, 0}, {3, 1}}) {
    frame.Set(column, row, Cell{U'x', 1, 2});
  }
  EXPECT_EQ(Compose(10, 5), "<m10,5><c1,2>x<11,5:13,5>x<m11,6>x<12,6:13,6>x<0>");
}

struct FormCase {
  const char *Name;
  Cell Wanted;
  const char *Interchangeable;  // what goes out where colours are interchangeable
  const char *Fixed;            // and where they are not
};

// After a half block that sets the foreground 1 and the background 2: where
// every colour can be a foreground and a background, a half block goes out in
// whichever of its two forms keeps more of the colours in force, and a blank
// as a full block when the foreground in force is its colour.
TEST_F(CellFrameTest, InterchangeableColoursPickTheCheaperForm) {
  const FormCase cases[] = {
      {"the same colours", Cell{pc::LowerHalfBlock, 1, 2}, "\u2584", "\u2584"},
      {"swapped colours", Cell{pc::LowerHalfBlock, 2, 1}, "\u2580", "<c2,1>\u2584"},
      {"the top in the foreground", Cell{pc::LowerHalfBlock, 3, 1}, "<b3>\u2580", "<c3,1>\u2584"},
      {"neither kept", Cell{pc::LowerHalfBlock, 3, 4}, "<c3,4>\u2584", "<c3,4>\u2584"},
      {"a blank on the background", Cell{U' ', pc::AnyColour, 2}, " ", " "},
      {"a blank in the foreground", Cell{U' ', pc::AnyColour, 1}, "\u2588", "<b1> "},
      {"a blank in neither", Cell{U' ', pc::AnyColour, 5}, "<b5> ", "<b5> "},
  };
  for (const bool interchangeable : {true, false}) {
    for (const FormCase &c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (interchangeable ? "" : ", fixed forms"));
      frame.Resize(2, 1);
      frame.SetColoursInterchangeable(interchangeable);
      frame.Set(0, 0, Cell{pc::LowerHalfBlock, 1, 2});
      frame.Set(1, 0, c.Wanted);
      std::string expected = "<m0,0><c1,2>\u2584";
      expected += interchangeable ? c.Interchangeable : c.Fixed;
      expected += "<0>";
      EXPECT_EQ(Compose(0, 0), expected);
    }
  }
}

TEST(AppendUtf8, EncodesEachLength) {
  const std::pair<char32_t, std::string> cases[] = {{U'a', "a"},
                                                    {U'\u00e9', "\xc3\xa9"},
                                                    {U'\u2584', "\xe2\x96\x84"},
                                                    {U'\U0001F600', "\xf0\x9f\x98\x80"}};
  for (const auto &[character, bytes] : cases) {
    std::string out;
    pc::AppendUtf8(out, character);
    EXPECT_EQ(out, bytes);
  }
}

}  // namespace
