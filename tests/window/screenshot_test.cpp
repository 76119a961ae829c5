// Screenshots: the PNG read back with libpng, the names, and the failures.
#include "screenshot/screenshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/dac_colours.h"

namespace {

namespace fs = std::filesystem;

// What Read gets out of a PNG. ReadRows asks libpng for no conversions, so in a paletted file of
// depth 8 each byte of Pixels is the palette index exactly as stored.
struct ReadPng {
  png_uint_32 Width = 0;
  png_uint_32 Height = 0;
  int Depth = 0;
  int ColourType = 0;
  std::vector<png_color> Palette;
  std::vector<png_byte> Pixels;  // one byte a pixel, row after row
};

// libpng requires an error handler not to return. The failure is recorded first, then the jump
// lands in the setjmp of Read, which cleans up and returns false.
void OnReadError(png_structp png, png_const_charp message) {
  ADD_FAILURE() << "libpng: " << message;
  png_longjmp(png, 1);
}

// Runs under the setjmp in Read, so a libpng error leaves from any call here by longjmp. That runs
// no destructors, which is why the locals are only plain pointers and integers.
void ReadRows(png_structp png, png_infop info, ReadPng &image) {
  png_read_info(png, info);
  png_get_IHDR(png, info, &image.Width, &image.Height, &image.Depth, &image.ColourType, nullptr,
               nullptr, nullptr);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    // The palette belongs to libpng and goes away with png_destroy_read_struct, so its entries are
    // copied.
    image.Palette.assign(palette, palette + entries);
  }
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height);
  for (png_uint_32 y = 0; y < image.Height; ++y) {
    png_read_row(png, image.Pixels.data() + static_cast<std::size_t>(y) * image.Width, nullptr);
  }
}

bool Read(const std::string &path, ReadPng &image) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnReadError, nullptr);
  png_infop info = png_create_info_struct(png);
  // Becomes true only once ReadRows has returned, so it is still false after a jump. volatile
  // keeps its value defined across longjmp.
  volatile bool read = false;
  // setjmp gives 0 on the first pass and a nonzero value when OnReadError jumps back. Both ways go
  // on to the cleanup below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    ReadRows(png, info, image);
    read = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return read;
}

std::string Contents(const fs::path &path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Screenshot : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "landform-screenshot-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in the string itself, so pattern is the real
    // directory only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // Every entry a different colour, every pixel a pattern that shows a
    // misplaced row or column.
    for (std::size_t i = 0; i < dac_.size(); ++i) {
      // Components stay in the 0 to 63 of a 6-bit colour. Red repeats every 64 entries and green
      // tells those apart: entries 5 and 69 both have red 5, but green 1 and 17.
      dac_[i] = pc::Rgb6{static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i / 4) % 64),
                         static_cast<std::uint8_t>(63 - i % 64)};
    }
    for (int y = 0; y < pc::VideoHeight; ++y) {
      for (int x = 0; x < pc::VideoWidth; ++x) {
        video_[static_cast<std::size_t>(y * pc::VideoWidth + x)] =
            static_cast<std::uint8_t>(x * 7 + y * 13);
      }
    }
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
  // A hand-made picture and palette, as a frame shows them.
  std::array<std::uint8_t, pc::VideoBytes> video_{};
  std::array<pc::Rgb6, pc::DacEntries> dac_{};
};

TEST_F(Screenshot, IsThePicturePalettedAt1600By1200WithTheExactColours) {
  std::string error;
  const std::string path =
      pc::SaveScreenshot(video_, dac_, std::nullopt, directory_.string(), error);
  ASSERT_FALSE(path.empty()) << error;
  ReadPng image;
  ASSERT_TRUE(Read(path, image));
  EXPECT_EQ(image.Width, 1600U);
  EXPECT_EQ(image.Height, 1200U);
  EXPECT_EQ(image.Depth, 8);
  EXPECT_EQ(image.ColourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(image.Palette.size(), 256U);
  for (std::size_t i = 0; i < 256; ++i) {
    const pc::Rgb6 &entry = dac_[i];
    EXPECT_EQ(image.Palette[i].red, pc::Expand6To8(entry.Red)) << i;
    EXPECT_EQ(image.Palette[i].green, pc::Expand6To8(entry.Green)) << i;
    EXPECT_EQ(image.Palette[i].blue, pc::Expand6To8(entry.Blue)) << i;
  }
  // Mismatches are counted, so a broken scaling gives one failure and not one for each of 1.9
  // million pixels.
  int wrong = 0;
  for (png_uint_32 y = 0; y < image.Height; ++y) {
    for (png_uint_32 x = 0; x < image.Width; ++x) {
      // The 320 x 200 picture grows 5 times across and 6 times down. The last pixel, (1599, 1199),
      // comes from column 319 of row 199, which is byte 63999.
      const std::uint8_t expected = video_[(y / 6) * 320 + x / 5];
      wrong += image.Pixels[y * image.Width + x] != expected ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that are not their picture pixel repeated 5 x 6";
}

TEST(ScreenshotName, IsTheLandscapeTheLocalTimeAndTheAttempt) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March and appears as 03.
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  constexpr ClockReading Landscape{1, 2, 3, 4};
  // Attempt 0 adds no suffix; a later attempt puts its number before the extension.
  EXPECT_EQ(pc::ScreenshotName(Landscape, when, 0), "landform-01-02-03-04-20240305-070809.png");
  EXPECT_EQ(pc::ScreenshotName(Landscape, when, 2), "landform-01-02-03-04-20240305-070809-2.png");
  // A picture taken before its landscape is named.
  EXPECT_EQ(pc::ScreenshotName(std::nullopt, when, 0), "landform-20240305-070809.png");
}

TEST_F(Screenshot, NeverOverwritesAFile) {
  const std::time_t when = std::time(nullptr);
  std::tm local{};
  localtime_r(&when, &local);
  // Takes the names of attempts 0 and 1, so the first free one is attempt 2. Using the same time
  // for these names and for the call keeps a passing second from making them differ.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::ofstream(directory_ / pc::ScreenshotName(std::nullopt, local, attempt))
        << "someone's file";
  }
  std::string path;
  std::string error;
  const int fd = pc::CreateScreenshotFile(directory_.string(), std::nullopt, when, path, error);
  ASSERT_GE(fd, 0) << error;
  close(fd);
  EXPECT_EQ(fs::path(path).filename(), pc::ScreenshotName(std::nullopt, local, 2));
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(Contents(directory_ / pc::ScreenshotName(std::nullopt, local, attempt)),
              "someone's file");
  }
}

TEST_F(Screenshot, InAMissingDirectoryIsAReasonNotAFile) {
  std::string error;
  const std::string path =
      pc::SaveScreenshot(video_, dac_, std::nullopt, (directory_ / "gone").string(), error);
  EXPECT_TRUE(path.empty());
  EXPECT_NE(error.find("gone"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(Screenshot, ThatDoesNotFitOnTheDiskIsAFailureThatSaysSo) {
  // On Linux every write to /dev/full fails with ENOSPC, so a full disk is met without filling
  // one.
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string error;
  EXPECT_FALSE(pc::WriteScreenshotPng(fd, video_.data(), dac_, std::nullopt, error));
  EXPECT_EQ(error, "No space left on device");
}

}  // namespace
