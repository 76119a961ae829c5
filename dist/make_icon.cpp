// Draws the program's icon from a landscape the program itself makes: a
// square from the middle of a finished map, at the picture's 4:3 aspect,
// scaled down by averaging and written as an RGB PNG.
#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

#include "pc_model.h"
#include "scripted_screen.h"

namespace {

constexpr int IconSize = 128;
// 240 x 200 VGA pixels of 5:6 make a square.
constexpr int SourceLeft = 40;
constexpr int SourceWidth = 240;
constexpr int SourceHeight = 200;

bool WritePng(const char *path, const std::vector<std::uint8_t> &rgb) {
  std::FILE *file = std::fopen(path, "wb");
  if (file == nullptr) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, IconSize, IconSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < IconSize; ++y) {
    png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * IconSize * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: make_icon OUTPUT.png\n", stderr);
    return 2;
  }
  pc::ScriptedScreen screen;
  screen.Clock = ClockReading{10, 20, 30, 40};  // a landscape with sea, shore and hills
  screen.PoisonFreshBlocks = false;
  screen.KeyAt(pc::Moment::Wait, 0, pc::KeyStroke{' ', 0x39});
  if (screen.Run() != 0) {
    std::fputs("make_icon: the run did not end normally\n", stderr);
    return 1;
  }
  // Text mode leaves the graphics memory as the final wait found it.
  const pc::Machine &m = pc::TheMachine();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(IconSize) * IconSize * 3);
  for (int y = 0; y < IconSize; ++y) {
    for (int x = 0; x < IconSize; ++x) {
      std::array<unsigned, 3> sum{};
      unsigned count = 0;
      for (int sy = y * SourceHeight / IconSize; sy < (y + 1) * SourceHeight / IconSize; ++sy) {
        for (int sx = SourceLeft + x * SourceWidth / IconSize;
             sx < SourceLeft + (x + 1) * SourceWidth / IconSize; ++sx) {
          const pc::Srgb c =
              pc::ToSrgb(m.Dac[m.Video[static_cast<std::size_t>(sy * pc::VideoWidth + sx)]]);
          sum[0] += c.Red;
          sum[1] += c.Green;
          sum[2] += c.Blue;
          ++count;
        }
      }
      for (std::size_t k = 0; k < 3; ++k) {
        rgb[(static_cast<std::size_t>(y) * IconSize + x) * 3 + k] =
            static_cast<std::uint8_t>(count == 0 ? 0 : (sum[k] + count / 2) / count);
      }
    }
  }
  if (!WritePng(argv[1], rgb)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
