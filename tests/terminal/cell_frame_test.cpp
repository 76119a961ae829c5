#include "cell_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pc::Cell;
using pc::CellFrame;

// Writes readable tokens instead of control sequences.
class TokenWriter : public pc::CellWriter {
 public:
  void MoveTo(std::string &out, int column, int row) const override {
    out += "<m" + std::to_string(column) + "," + std::to_string(row) + ">";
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

  CellFrame frame;
  TokenWriter writer;
};

TEST_F(CellFrameTest, FirstFrameWritesEveryCellOnce) {
  EXPECT_EQ(Compose(), "<m10,5><c1,2>xxx<m10,6>xxx<0>");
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
  EXPECT_EQ(Compose(), "<m10,6><c1,3>a<m12,6><f4>b<0>");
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
  EXPECT_EQ(out, "<m0,0><c1,2>xxx<m0,1>x<0>");
  EXPECT_TRUE(frame.Pending());
  frame.Set(0, 0, Cell{U'z', 1, 2});
  out.clear();
  frame.Compose(out, writer, 0, 0);
  EXPECT_EQ(out, "<m1,1><c1,2>xx<m0,0>z<0>");
  EXPECT_FALSE(frame.Pending());
}

// Settling: a cell that changed since the last frame waits for the next, so
// that a cell drawn twice in quick succession goes out once; one that keeps
// changing still goes out after a few frames.
TEST_F(CellFrameTest, SettlingSendsACellOnceItHoldsStill) {
  Compose();
  std::string out;
  frame.Set(0, 0, Cell{U'a', 1, 2});
  frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
  EXPECT_EQ(out, "");
  frame.Set(0, 0, Cell{U'b', 1, 2});
  frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
  EXPECT_EQ(out, "");
  frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
  EXPECT_EQ(out, "<m0,0><c1,2>b<0>");
  out.clear();
  for (std::uint32_t n = 0; n < CellFrame::SettleCalls; ++n) {
    frame.Set(1, 1, Cell{static_cast<char32_t>(U'c' + n), 1, 2});
    frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
    EXPECT_EQ(out, "");
  }
  frame.Set(1, 1, Cell{U'z', 1, 2});
  frame.Compose(out, writer, 0, 0, static_cast<std::size_t>(-1), true);
  EXPECT_EQ(out, "<m1,1><c1,2>z<0>");
  // Without settling everything goes at once.
  out.clear();
  frame.Set(2, 1, Cell{U'q', 1, 2});
  frame.Compose(out, writer, 0, 0);
  EXPECT_EQ(out, "<m2,1><c1,2>q<0>");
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
