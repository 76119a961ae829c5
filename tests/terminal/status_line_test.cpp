// The line under the picture: the console's message as text, written when it
// changes and afresh after the terminal was cleared, where the layout puts it.
#include "status_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/font8x8.h"

namespace {

constexpr std::string_view Message = "Hi";

class StatusLineTest : public testing::Test {
 protected:
  // The message at text cell (8, 23), drawn into the picture in colour 15.
  void SetUp() override {
    int column = 8;
    for (const char character : Message) {
      const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(character));
      for (int line = 0; line < pc::CellSize; ++line) {
        for (int bit = 0; bit < pc::CellSize; ++bit) {
          const bool set = ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
          video_[static_cast<std::size_t>((23 * pc::CellSize + line) * pc::VideoWidth +
                                          column * pc::CellSize + bit)] = set ? 15 : 0;
        }
      }
      status_.Note(pc::ConsoleEvent{character, true, false, static_cast<std::int16_t>(column), 23,
                                    static_cast<std::int16_t>(column + 1), 23},
                   15);
      ++column;
    }
  }

  std::string Compose(const pc::PictureLayout &layout, const std::string &name = {}) {
    std::string out;
    status_.Compose(out, writer_, layout, video_, name);
    return out;
  }

  std::array<std::uint8_t, pc::VideoBytes> video_{};
  pc::AnsiWriter writer_{pc::ColourDepth::Direct, pc::BrightColours::Aixterm};
  pc::StatusLine status_;
};

// 160 x 50: a picture 128 cells wide from column 16, the line under it on row 50.
constexpr pc::PictureLayout Wide{160, 50, 16, 0, 128, 49, 49};
// 100 x 40 after a resize.
constexpr pc::PictureLayout Narrow{100, 40, 0, 0, 100, 39, 39};

TEST_F(StatusLineTest, WrittenOnceThenAfreshAfterAClearOrAtANewSize) {
  // Column 8 of 40 is a fifth of the picture's width in.
  EXPECT_EQ(Compose(Wide), "\x1b[50;1H\x1b[2K\x1b[50;42HHi");
  EXPECT_EQ(Compose(Wide), "") << "written again unchanged";
  status_.Forget();
  EXPECT_EQ(Compose(Wide), "\x1b[50;1H\x1b[2K\x1b[50;42HHi") << "lost with the cleared screen";
  EXPECT_EQ(Compose(Narrow), "\x1b[40;1H\x1b[2K\x1b[40;21HHi");
  EXPECT_EQ(Compose(pc::PictureLayout{160, 50, 16, 0, 128, 50, -1}), "") << "no line to write on";
}

// Points plotted over the message take it away; a new picture screen has none.
TEST_F(StatusLineTest, ErasedOnceThePictureNoLongerShowsItOrIsNew) {
  ASSERT_NE(Compose(Wide), "");
  video_.fill(130);
  EXPECT_EQ(Compose(Wide), "\x1b[50;1H\x1b[2K");
  SetUp();  // drawn and written again
  ASSERT_NE(Compose(Wide), "");
  status_.Clear();
  status_.Forget();
  EXPECT_EQ(Compose(Wide), "\x1b[50;1H\x1b[2K");
}

// A name goes at the line's right end, under the picture's right edge,
// where the message leaves it room; a new name is written at once.
TEST_F(StatusLineTest, NameAtTheRightEndWhereTheMessageLeavesRoom) {
  EXPECT_EQ(Compose(Wide, "Name"), "\x1b[50;1H\x1b[2K\x1b[50;42HHi\x1b[50;141HName");
  EXPECT_EQ(Compose(Wide, "Name"), "");
  EXPECT_EQ(Compose(Wide, "Other"), "\x1b[50;1H\x1b[2K\x1b[50;42HHi\x1b[50;140HOther");
  // A picture 12 cells wide: the message at its third column leaves no room
  // for a name of 10.
  EXPECT_EQ(Compose(pc::PictureLayout{12, 10, 0, 0, 12, 9, 9}, "Landscape1"),
            "\x1b[10;1H\x1b[2K\x1b[10;3HHi");
}

}  // namespace
