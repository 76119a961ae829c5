#include "picture_scaler.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/pc_model.h"

namespace {

using pc::Area;
using pc::PackedPalette;
using pc::PictureScaler;

class PictureScalerTest : public ::testing::Test {
 protected:
  PictureScalerTest() {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = static_cast<std::uint32_t>((i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF));
    }
    // A picture with detail everywhere.
    for (int y = 0; y < pc::VideoHeight; ++y) {
      for (int x = 0; x < pc::VideoWidth; ++x) {
        video[static_cast<std::size_t>(y * pc::VideoWidth + x)] =
            static_cast<std::uint8_t>((x * 13 + y * 7 + (x * y) % 11) & 0xFF);
      }
    }
  }

  PackedPalette palette{};
  std::vector<std::uint8_t> video = std::vector<std::uint8_t>(pc::VideoMemorySize, 0);
};

TEST_F(PictureScalerTest, FullSizeIsThePictureItself) {
  PictureScaler scaler;
  scaler.Resize(pc::VideoWidth, pc::VideoHeight);
  for (int y = 0; y < pc::VideoHeight; y += 7) {
    for (int x = 0; x < pc::VideoWidth; x += 5) {
      EXPECT_EQ(scaler.Pixel(video.data(), palette, x, y),
                palette[video[static_cast<std::size_t>(y * pc::VideoWidth + x)]]);
    }
  }
}

TEST_F(PictureScalerTest, HalfSizeAveragesBlocksOfFour) {
  std::fill(video.begin(), video.end(), 0);
  palette[0] = 0x000000;
  palette[2] = 0xFF0402;
  video[0] = 2;  // one of four pixels of the top-left block
  video[1] = 2;
  PictureScaler scaler;
  scaler.Resize(pc::VideoWidth / 2, pc::VideoHeight / 2);
  EXPECT_EQ(scaler.Pixel(video.data(), palette, 0, 0), 0x800201U);  // halves, rounded
  EXPECT_EQ(scaler.Pixel(video.data(), palette, 1, 0), palette[0]);
}

TEST_F(PictureScalerTest, OneColourStaysThatColourAtAnySize) {
  std::fill(video.begin(), video.end(), 77);
  for (const auto &[width, height] : {std::pair{157, 118}, {20, 14}, {1, 1}, {400, 300}}) {
    PictureScaler scaler;
    scaler.Resize(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(scaler.Pixel(video.data(), palette, x, y), palette[77]) << width << "x" << height;
      }
    }
  }
}

// Changing a picture pixel changes no target pixel outside the area that
// Reached gives for it: what the frames leave out is really unchanged.
TEST_F(PictureScalerTest, ReachedCoversEveryPixelAChangeTouches) {
  for (const auto &[width, height] : {std::pair{157, 118}, {61, 46}, {20, 14}, {400, 300}}) {
    PictureScaler scaler;
    scaler.Resize(width, height);
    std::vector<std::uint32_t> before(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        before[static_cast<std::size_t>(y * width + x)] = scaler.Pixel(video.data(), palette, x, y);
      }
    }
    for (const auto &[px, py] : {std::pair{0, 0}, {319, 199}, {161, 97}, {2, 198}, {100, 3}}) {
      std::vector<std::uint8_t> changed = video;
      changed[static_cast<std::size_t>(py * pc::VideoWidth + px)] ^= 0x80;
      const Area reached = scaler.Reached(Area{px, py, px + 1, py + 1});
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const bool inside =
              x >= reached.Left && x < reached.Right && y >= reached.Top && y < reached.Bottom;
          if (!inside) {
            ASSERT_EQ(scaler.Pixel(changed.data(), palette, x, y),
                      before[static_cast<std::size_t>(y * width + x)])
                << width << "x" << height << " pixel " << px << "," << py;
          }
        }
      }
    }
  }
}

// For a fixed set of colours: the index that covers most of the box, never a
// blend; at full size or larger, the pixel itself.
TEST_F(PictureScalerTest, DominantIsTheIndexCoveringMostOfTheBox) {
  std::fill(video.begin(), video.end(), 9);
  video[0] = 4;  // one of the four pixels of the top-left box at half size
  video[1] = 4;
  video[static_cast<std::size_t>(pc::VideoWidth)] = 4;
  video[2] = 5;  // two of four in the next box: the first met wins a tie
  video[3] = 5;
  PictureScaler scaler;
  scaler.Resize(pc::VideoWidth / 2, pc::VideoHeight / 2);
  EXPECT_EQ(scaler.Dominant(video.data(), 0, 0), 4);
  EXPECT_EQ(scaler.Dominant(video.data(), 1, 0), 5);
  EXPECT_EQ(scaler.Dominant(video.data(), 2, 0), 9);
  scaler.Resize(400, 300);
  EXPECT_EQ(scaler.Dominant(video.data(), 0, 0), 4);
  EXPECT_EQ(scaler.Dominant(video.data(), 399, 299), 9);
}

}  // namespace
