// Draws the program's icon from a landscape the program itself makes: a
// square from the middle of a finished map, at the picture's 4:3 aspect,
// scaled to each size asked for by averaging the pixels under each of the
// icon's (each weighted by how much of it lies there) and written as an RGB
// PNG in a hicolor tree: DIRECTORY/SIZExSIZE/apps/landform.png.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/pc_model.h"
#include "picture/dac_colours.h"
#include "scripted_screen.h"

namespace {

// 240 x 200 VGA pixels of 5:6 make a square.
constexpr int SourceLeft = 40;
constexpr int SourceWidth = 240;
constexpr int SourceHeight = 200;

bool WritePng(const std::string &path, int size, const std::vector<std::uint8_t> &rgb) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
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
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * size * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// How much of source pixel `source` (of `count` in all) lies under icon pixel
// `pixel` of `size`, in units of 1 / size of a source pixel.
int Overlap(int pixel, int size, int source, int count) {
  const int begin = std::max(pixel * count, source * size);
  const int end = std::min((pixel + 1) * count, (source + 1) * size);
  return std::max(0, end - begin);
}

// The icon of `size` x `size` from the finished map in the machine's video memory.
std::vector<std::uint8_t> Icon(const pc::Machine &m, int size) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::array<std::uint64_t, 3> sum{};
      std::uint64_t weights = 0;
      for (int sy = y * SourceHeight / size; sy < SourceHeight; ++sy) {
        const int high = Overlap(y, size, sy, SourceHeight);
        if (high == 0) {
          break;
        }
        for (int sx = x * SourceWidth / size; sx < SourceWidth; ++sx) {
          const int wide = Overlap(x, size, sx, SourceWidth);
          if (wide == 0) {
            break;
          }
          const std::uint64_t weight = static_cast<std::uint64_t>(high) * wide;
          const pc::Srgb c = pc::ToSrgb(
              m.Dac[m.Video[static_cast<std::size_t>(sy) * pc::VideoWidth + SourceLeft + sx]]);
          sum[0] += c.Red * weight;
          sum[1] += c.Green * weight;
          sum[2] += c.Blue * weight;
          weights += weight;
        }
      }
      for (std::size_t k = 0; k < 3; ++k) {
        rgb[(static_cast<std::size_t>(y) * size + x) * 3 + k] =
            static_cast<std::uint8_t>((sum[k] + weights / 2) / weights);
      }
    }
  }
  return rgb;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fputs("usage: make_icon DIRECTORY SIZE...\n", stderr);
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
  for (int k = 2; k < argc; ++k) {
    const int size = std::atoi(argv[k]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "make_icon: bad size %s\n", argv[k]);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / "landform.png").string();
    if (error || !WritePng(path, size, Icon(m, size))) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
