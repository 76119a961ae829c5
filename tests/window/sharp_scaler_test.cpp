// The window's picture at any size: 4:3 between black bars, each picture
// pixel's own colour at its centre, neighbours blended over at most one
// window pixel, and a change redrawn exactly where it shows.
#include "picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using pc::Area;
using pc::PackedPalette;
using pc::PixelTarget;
using pc::SharpScaler;

// One case: a window size with the picture rectangle and whole multiple the scaler must choose for
// it.
struct Size {
  int Width;
  int Height;
  Area Picture;  // expected
  int Multiple;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as "1000x600"
// instead of its raw bytes.
void PrintTo(const Size &size, std::ostream *out) { *out << size.Width << "x" << size.Height; }

// A picture of random indices and a palette where each index has its own colour.
class Picture {
 public:
  Picture() : video_(64000) {
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::uint8_t &pixel : video_) {
      pixel = static_cast<std::uint8_t>(random() % 256);
    }
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      // Multiplying by an odd number never maps two indices to the same low 24 bits, so all 256
      // colours differ and a wrong index always shows as a wrong colour.
      palette_[i] = static_cast<std::uint32_t>((i * 0x9E3779B1U) & 0xFFFFFFU);
    }
  }
  [[nodiscard]] const std::uint8_t *Video() const { return video_.data(); }
  std::vector<std::uint8_t> &Pixels() { return video_; }
  [[nodiscard]] const PackedPalette &Palette() const { return palette_; }

 private:
  std::vector<std::uint8_t> video_;
  PackedPalette palette_{};
};

struct Window {
  // The 0xDEAD fill marks pixels that nothing has drawn. Bars must be 0, so a bar left undrawn is
  // noticed too.
  Window(int width, int height)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, 0xDEADU) {}
  PixelTarget Target() { return PixelTarget{Pixels.data(), Width, Width, Height, {}}; }
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * Width + x];
  }
  int Width;
  int Height;
  std::vector<std::uint32_t> Pixels;
};

// Draw leaves the bars alone, so it takes both calls to cover the whole window.
void DrawAll(const SharpScaler &scaler, const Picture &picture, Window &window) {
  scaler.DrawBars(window.Target());
  scaler.Draw(picture.Video(), pc::InLayout(picture.Palette(), {}), scaler.Picture(),
              window.Target());
}

// Returns a signed int because Expected subtracts channels, and the difference may be negative.
int Channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// The same scaling worked out directly in reals: sample the whole-multiple
// image at the window pixel's centre and blend linearly.
double Expected(const Picture &picture, const SharpScaler &scaler, int x, int y, int shift) {
  const Area &area = scaler.Picture();
  const int k = scaler.Multiple();
  // Maps a window offset on one axis to two picture pixels and the share of the second. With size
  // 1000, source 320 and k 3 the inner image is 960 wide: offset 2 gives u = 1.9, between inner
  // pixels 1 and 2, which both belong to picture pixel 0, so nothing blends. Offset 3 gives u =
  // 2.86, so picture pixels 0 and 1 blend with 0.86 of the second.
  const auto axis = [k](double t, int size, int source) {
    const double inner = source * k;
    double u = (t + 0.5) * inner / size - 0.5;
    // Near the edges u falls outside the inner image, for example -0.02 at offset 0 in the case
    // above. Clamping repeats the border pixel instead of reading past it.
    u = std::max(0.0, std::min(u, inner - 1));
    const double first = std::floor(u);
    const double second = std::min(first + 1, inner - 1);
    return std::tuple{static_cast<int>(first) / k, static_cast<int>(second) / k, u - first};
  };
  const auto [x0, x1, fx] = axis(x - area.Left, area.Right - area.Left, 320);
  const auto [y0, y1, fy] = axis(y - area.Top, area.Bottom - area.Top, 200);
  const auto value = [&](int sx, int sy) {
    return Channel(picture.Palette()[picture.Video()[sy * 320 + sx]], shift);
  };
  // Blends across within the two rows, then down between the results.
  const double top = value(x0, y0) + (value(x1, y0) - value(x0, y0)) * (x0 == x1 ? 0 : fx);
  const double bottom = value(x0, y1) + (value(x1, y1) - value(x0, y1)) * (x0 == x1 ? 0 : fx);
  return top + (bottom - top) * (y0 == y1 ? 0 : fy);
}

class SharpScalerSizes : public testing::TestWithParam<Size> {};

TEST_P(SharpScalerSizes, DrawsTheWholeMultipleThenOneSmoothStep) {
  const Size &size = GetParam();
  SharpScaler scaler;
  scaler.Resize(size.Width, size.Height);
  EXPECT_EQ(scaler.Picture(), size.Picture);
  EXPECT_EQ(scaler.Multiple(), size.Multiple);

  Picture picture;
  Window window(size.Width, size.Height);
  DrawAll(scaler, picture, window);
  const Area &area = scaler.Picture();
  int wrong = 0;
  for (int y = 0; y < size.Height; ++y) {
    for (int x = 0; x < size.Width; ++x) {
      const std::uint32_t shown = window.At(x, y);
      const bool inside = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
      if (!inside) {
        // A bar pixel must be 0 in its whole word, not only in its colour channels.
        wrong += shown != 0 ? 1 : 0;
        continue;
      }
      // Weights in 256ths and three roundings: within two of the exact blend.
      for (const int shift : {0, 8, 16}) {
        wrong += std::abs(Channel(shown, shift) - Expected(picture, scaler, x, y, shift)) > 2.0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  // From a multiple of 2 on, the centre of every picture pixel shows exactly
  // its own colour.
  if (scaler.Multiple() < 2) {
    return;
  }
  const int width = area.Right - area.Left;
  const int height = area.Bottom - area.Top;
  for (int sy = 0; sy < 200; ++sy) {
    for (int sx = 0; sx < 320; ++sx) {
      // The centre (sx + 0.5) * width / 320 in whole numbers. For a width of 1000, column 0 is
      // checked at offset 1 and column 319 at offset 998.
      const int x = area.Left + (2 * sx + 1) * width / 640;
      const int y = area.Top + (2 * sy + 1) * height / 400;
      ASSERT_EQ(window.At(x, y) & 0xFFFFFFU, picture.Palette()[picture.Video()[sy * 320 + sx]])
          << sx << ", " << sy;
    }
  }
}

// At 1000 x 600 the height allows a picture 800 wide, leaving bars of 100 on each side. 800 holds
// 320 twice and 600 holds 200 three times, and the smaller count, 2, is the multiple. At 700 x
// 1000 the picture is 525 high and the odd spare row goes below it.
INSTANTIATE_TEST_SUITE_P(
    Windows, SharpScalerSizes,
    testing::Values(Size{320, 240, {0, 0, 320, 240}, 1}, Size{640, 480, {0, 0, 640, 480}, 2},
                    Size{960, 720, {0, 0, 960, 720}, 3}, Size{1000, 750, {0, 0, 1000, 750}, 3},
                    Size{1000, 600, {100, 0, 900, 600}, 2}, Size{800, 480, {80, 0, 720, 480}, 2},
                    Size{1366, 768, {171, 0, 1195, 768}, 3},
                    Size{1600, 1200, {0, 0, 1600, 1200}, 5},
                    Size{700, 1000, {0, 237, 700, 762}, 2}),
    [](const testing::TestParamInfo<Size> &info) {
      // Test names must be unique within the suite, so a window size can be listed only once.
      return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
    });

// Changing one picture pixel changes the window only inside what it reaches,
// and redrawing that rectangle alone gives the whole picture drawn anew.
TEST(SharpScaler, AChangeIsRedrawnWhereItReaches) {
  for (const auto &[width, height] : {std::pair{1000, 750}, std::pair{960, 720}, {401, 333}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SharpScaler scaler;
    scaler.Resize(width, height);
    Picture picture;
    Window before(width, height);
    DrawAll(scaler, picture, before);
    // The first and last pixels test the clamping at the borders, the third an ordinary place with
    // neighbours on all sides.
    for (const auto &[sx, sy] : {std::pair{0, 0}, std::pair{319, 199}, std::pair{150, 77}}) {
      // The XOR always gives another index, and each index has its own colour, so the pixel surely
      // changes colour.
      picture.Pixels()[static_cast<std::size_t>(sy * 320 + sx)] ^= 0x55U;
      const Area reached = scaler.Reached(Area{sx, sy, sx + 1, sy + 1});
      // Starts from the old window and redraws only the reached rectangle. If Reached were too
      // small, a pixel beyond it would keep its old colour and differ from the whole redraw.
      Window partly = before;
      scaler.Draw(picture.Video(), pc::InLayout(picture.Palette(), {}), reached, partly.Target());
      Window whole(width, height);
      DrawAll(scaler, picture, whole);
      EXPECT_EQ(partly.Pixels, whole.Pixels) << sx << ", " << sy;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const bool in =
              x >= reached.Left && x < reached.Right && y >= reached.Top && y < reached.Bottom;
          if (!in) {
            ASSERT_EQ(whole.At(x, y), before.At(x, y)) << x << ", " << y;
          }
        }
      }
      // The changes to the picture add up, so the next round must compare with the window as it is
      // now.
      before = whole;
    }
  }
}

// The scaling worked out pixel by pixel in 256ths, as the window has always
// drawn it: the picture must stay the same to the bit, however the scaler
// gets there.
struct ReferenceTap {
  // The two picture pixels behind a window pixel on one axis. Weight is the share of Second in
  // 256ths, from 0 to 255.
  int First;
  int Second;
  std::uint32_t Weight;
};

ReferenceTap TapAt(int t, int source, int multiple, int target) {
  const long inner = static_cast<long>(source) * multiple;
  // The same position as in Expected, but scaled by 2 * target so that it stays a whole number.
  // For target 1000, source 320 and multiple 3, t = 3 gives 7 * 960 - 1000 = 5720. Divided by 2000
  // that is index 2 with 1720 left over, which rounds to a weight of 220.
  const long position = (2L * t + 1) * inner - target;
  long index = 0;
  long weight = 0;
  // At or before the first inner centre, index and weight stay 0 and the border pixel shows alone.
  if (position > 0) {
    index = position / (2L * target);
    weight = ((position % (2L * target)) * 256 + target) / (2L * target);
    // Rounding can reach a full 256, as a remainder of 1998 out of 2000 does. That means the next
    // inner pixel alone, so it is carried into the index.
    if (weight == 256) {
      ++index;
      weight = 0;
    }
  }
  index = std::min(index, inner - 1);
  const long next = std::min(index + 1, inner - 1);
  ReferenceTap tap{static_cast<int>(index / multiple), static_cast<int>(next / multiple),
                   static_cast<std::uint32_t>(weight)};
  // Two inner pixels of the same picture pixel, or a weight of 0, need no blend. Both are written
  // the same way, as one pixel with weight 0.
  if (tap.First == tap.Second || tap.Weight == 0) {
    tap.Second = tap.First;
    tap.Weight = 0;
  }
  return tap;
}

// Blends each of the four bytes on its own, and adding 128 rounds to the nearest. A weight of 0
// returns a unchanged; 0 and 255 with weight 220 give 56228 / 256, which is 219.
std::uint32_t ReferenceBlend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  std::uint32_t blended = 0;
  for (const unsigned shift : {0U, 8U, 16U, 24U}) {
    const std::uint32_t one = (a >> shift) & 0xFFU;
    const std::uint32_t two = (b >> shift) & 0xFFU;
    blended |= ((one * (256U - weight) + two * weight + 128U) >> 8U) << shift;
  }
  return blended;
}

TEST(SharpScaler, DrawsEachPixelAsTheBlendInTwoHundredFiftySixths) {
  const Picture picture;
  const pc::WindowColours colours = pc::InLayout(picture.Palette(), {});
  std::mt19937 random(11);
  for (const auto &[width, height] : {std::pair{1000, 750},
                                      std::pair{1280, 865},
                                      {1071, 2205},
                                      {401, 333},
                                      {1705, 910},
                                      {333, 290},
                                      {2750, 1815},
                                      {640, 401}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SharpScaler scaler;
    scaler.Resize(width, height);
    const Area &box = scaler.Picture();
    const int k = scaler.Multiple();
    Window whole(width, height);
    DrawAll(scaler, picture, whole);
    // Also a few areas of their own, each drawn on a window that is all else.
    std::vector<Area> areas{box};
    for (int i = 0; i < 6; ++i) {
      const int left = static_cast<int>(random() % width);
      const int top = static_cast<int>(random() % height);
      // left is below width, so the remainder is taken of at least 1. Every area therefore holds
      // at least one pixel and ends within the window, though it may lie partly or wholly in the
      // bars.
      areas.push_back(Area{left, top, left + 1 + static_cast<int>(random() % (width - left)),
                           top + 1 + static_cast<int>(random() % (height - top))});
    }
    for (const Area &area : areas) {
      Window window(width, height);
      scaler.Draw(picture.Video(), colours, area, window.Target());
      int wrong = 0;
      // Only the part of the area inside the picture is compared, since Draw does not touch the
      // bars.
      for (int y = std::max(area.Top, box.Top); y < std::min(area.Bottom, box.Bottom); ++y) {
        const ReferenceTap row = TapAt(y - box.Top, 200, k, box.Bottom - box.Top);
        for (int x = std::max(area.Left, box.Left); x < std::min(area.Right, box.Right); ++x) {
          const ReferenceTap column = TapAt(x - box.Left, 320, k, box.Right - box.Left);
          const auto at = [&](int sx, int sy) { return colours[picture.Video()[sy * 320 + sx]]; };
          // The order matters to the last bit: each step rounds, so blending down first and then
          // across could give another result.
          const std::uint32_t upper = ReferenceBlend(at(column.First, row.First),
                                                     at(column.Second, row.First), column.Weight);
          const std::uint32_t lower = ReferenceBlend(at(column.First, row.Second),
                                                     at(column.Second, row.Second), column.Weight);
          const std::uint32_t expected = ReferenceBlend(upper, lower, row.Weight);
          // The pixel must be right both in the area drawn alone and in the whole window, so the
          // result cannot depend on where drawing starts.
          wrong += window.At(x, y) != expected || whole.At(x, y) != expected;
        }
      }
      EXPECT_EQ(wrong, 0) << "area " << area.Left << ", " << area.Top << " to " << area.Right
                          << ", " << area.Bottom;
    }
  }
}

// A block of part of the window (the terminal's images are drawn so) gets
// the pixels the whole window's picture has there, and nothing outside the
// block (nor in the bars, which Draw leaves alone).
TEST(SharpScaler, DrawsABlockOfPartOfTheWindowAsTheWholeHasIt) {
  SharpScaler scaler;
  // A 4:3 picture 846 wide is a little less than 637 high, so thin bars remain above and below,
  // and the blocks at the top and bottom edges include some of them.
  scaler.Resize(846, 637);
  Picture picture;
  Window whole(846, 637);
  DrawAll(scaler, picture, whole);
  for (const Area block : {Area{0, 0, 846, 13}, Area{6, 13, 60, 52}, Area{840, 624, 846, 637},
                           Area{400, 300, 401, 301}}) {
    const int width = block.Right - block.Left;
    const int height = block.Bottom - block.Top;
    // A pixel of slack on every side shows whether anything is drawn there.
    Window part(width + 2, height + 2);
    PixelTarget target = part.Target();
    // Skips the slack row and the slack column. Rows still lie part.Width apart, as Target() set
    // it; only the drawable width and height shrink to the block.
    target.Pixels = part.Pixels.data() + part.Width + 1;
    target.Width = width;
    target.Height = height;
    // Left and Top say which window pixel the first pixel of the block stands for. The area passed
    // to Draw stays in window coordinates and is larger than the block, so Draw must clip it.
    target.Left = block.Left;
    target.Top = block.Top;
    scaler.Draw(picture.Video(), pc::InLayout(picture.Palette(), {}), scaler.Picture(), target);
    // Runs from -1 up to and including the width and height, so the slack around the block is
    // checked too and must still hold 0xDEAD.
    for (int y = -1; y <= height; ++y) {
      for (int x = -1; x <= width; ++x) {
        const Area &shown = scaler.Picture();
        const int wx = block.Left + x;
        const int wy = block.Top + y;
        const bool inside = x >= 0 && y >= 0 && x < width && y < height && wx >= shown.Left &&
                            wx < shown.Right && wy >= shown.Top && wy < shown.Bottom;
        ASSERT_EQ(part.At(x + 1, y + 1), inside ? whole.At(block.Left + x, block.Top + y) : 0xDEADU)
            << block.Left << ", " << block.Top << ": " << x << ", " << y;
      }
    }
  }
}

TEST(SharpScaler, ArrangesTheColoursAsTheWindowKeepsThem) {
  SharpScaler scaler;
  // At this size window pixel (0, 0) shows picture pixel 0 without any blend, so its colour can be
  // compared exactly.
  scaler.Resize(320, 240);
  Picture picture;
  Window window(320, 240);
  PixelTarget target = window.Target();
  target.Layout = pc::PixelLayout{0, 8, 16};  // red in the low byte
  scaler.Draw(picture.Video(), pc::InLayout(picture.Palette(), target.Layout), scaler.Picture(),
              target);
  const std::uint32_t rgb = picture.Palette()[picture.Video()[0]];
  // Red and blue change places while green stays in the middle byte: 0x112233 becomes 0x332211.
  EXPECT_EQ(window.At(0, 0), ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

}  // namespace
