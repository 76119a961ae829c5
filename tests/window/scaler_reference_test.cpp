// The window's and the page's scaler against the test's own statement of the
// crisp enlargement, pixel for pixel, at every picture width from 320 to 2880
// and every picture height from 200 to 2160 (every remainder of the whole
// multiple many times over), in windows up to 3840 x 2160:
// - the picture is the largest 4:3 rectangle in the window, its other side
//   rounded to the nearest pixel (halves up), centred (extra pixel right and
//   below), the rest black;
// - the picture is first enlarged by the largest whole multiple that fits
//   both ways (at least 1), each picture pixel a block of that many, no blending;
// - then one smooth step to the rectangle: window pixel t of n samples the
//   enlarged image of N pixels at (t + 1/2) N / n - 1/2 (0 below 0), between
//   the two pixels around it with a weight in 256ths rounded to nearest
//   (halves up; 256 is the next pixel whole), the last pixel repeated past
//   the end; each byte blended a + (b - a) w / 256 rounded, across first,
//   then down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "picture/sharp_scaler.h"

namespace {

constexpr int SourceWidth = 320;
constexpr int SourceHeight = 200;

struct Rectangle {
  int Left, Top, Width, Height;
};

Rectangle PictureIn(int width, int height) {
  int pictureWidth = width;
  int pictureHeight = (3 * width + 2) / 4;
  if (pictureHeight > height) {
    pictureHeight = height;
    pictureWidth = (4 * height + 1) / 3;
  }
  return Rectangle{(width - pictureWidth) / 2, (height - pictureHeight) / 2, pictureWidth,
                   pictureHeight};
}

// Where one window pixel along an axis samples the enlarged image: the two
// picture pixels and the weight of the second.
struct Sample {
  int First, Second, Weight;
};

std::vector<Sample> Samples(int source, int multiple, int target) {
  const long enlarged = long{source} * multiple;
  std::vector<Sample> samples;
  for (int t = 0; t < target; ++t) {
    // u = numerator / denominator.
    const long numerator = (2L * t + 1) * enlarged - target;
    const long denominator = 2L * target;
    long whole = 0;
    long weight = 0;
    if (numerator > 0) {
      whole = numerator / denominator;
      const long fraction = numerator - whole * denominator;  // over denominator
      weight = (2 * fraction * 256 + denominator) / (2 * denominator);
    }
    if (weight == 256) {
      ++whole;
      weight = 0;
    }
    const long first = std::min(whole, enlarged - 1);
    const long second = std::min(first + 1, enlarged - 1);
    samples.push_back(Sample{static_cast<int>(first / multiple),
                             static_cast<int>(second / multiple), static_cast<int>(weight)});
  }
  return samples;
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t mixed = 0;
  for (const int shift : {0, 8, 16}) {
    const auto x = static_cast<int>((a >> shift) & 0xFFU);
    const auto y = static_cast<int>((b >> shift) & 0xFFU);
    mixed |= static_cast<std::uint32_t>((x * (256 - weight) + y * weight + 128) / 256) << shift;
  }
  return mixed;
}

class Reference {
 public:
  Reference(int width, int height) : picture_(PictureIn(width, height)) {
    multiple_ = std::max(1, std::min(picture_.Width / SourceWidth, picture_.Height / SourceHeight));
    columns_ = Samples(SourceWidth, multiple_, picture_.Width);
    rows_ = Samples(SourceHeight, multiple_, picture_.Height);
  }
  [[nodiscard]] const Rectangle &Picture() const { return picture_; }
  [[nodiscard]] int Multiple() const { return multiple_; }

  [[nodiscard]] std::uint32_t At(const std::uint8_t *video, const pc::WindowColours &colours, int x,
                                 int y) const {
    if (x < picture_.Left || x >= picture_.Left + picture_.Width || y < picture_.Top ||
        y >= picture_.Top + picture_.Height) {
      return 0;
    }
    const Sample &column = columns_[static_cast<std::size_t>(x - picture_.Left)];
    const Sample &row = rows_[static_cast<std::size_t>(y - picture_.Top)];
    const auto pixel = [&](int sx, int sy) {
      return colours[video[static_cast<std::size_t>(sy * SourceWidth + sx)]];
    };
    const std::uint32_t upper =
        Mix(pixel(column.First, row.First), pixel(column.Second, row.First), column.Weight);
    const std::uint32_t lower =
        Mix(pixel(column.First, row.Second), pixel(column.Second, row.Second), column.Weight);
    return Mix(upper, lower, row.Weight);
  }

 private:
  Rectangle picture_;
  int multiple_ = 1;
  std::vector<Sample> columns_;
  std::vector<Sample> rows_;
};

class ScalerReference : public testing::Test {
 protected:
  ScalerReference() : video_(SourceWidth * SourceHeight) {
    std::mt19937 random(29);
    for (std::uint8_t &pixel : video_) {
      pixel = static_cast<std::uint8_t>(random() % 256);
    }
    pc::PackedPalette palette{};
    for (std::uint32_t &colour : palette) {
      colour = random() & 0xFFFFFFU;
    }
    colours_ = pc::InLayout(palette, pc::PixelLayout{});
  }

  // The scaler's window pixels of area against the reference's; false, with
  // the first difference reported, when they differ.
  bool Same(int width, int height, const pc::Area &area) {
    pc::SharpScaler scaler;
    scaler.Resize(width, height);
    const Reference reference(width, height);
    const Rectangle &want = reference.Picture();
    const pc::Area &got = scaler.Picture();
    if (got.Left != want.Left || got.Top != want.Top || got.Right != want.Left + want.Width ||
        got.Bottom != want.Top + want.Height || scaler.Multiple() != reference.Multiple()) {
      ADD_FAILURE() << width << "x" << height << ": the picture at (" << got.Left << ", " << got.Top
                    << ")-(" << got.Right << ", " << got.Bottom << ") x" << scaler.Multiple()
                    << ", should be at (" << want.Left << ", " << want.Top << ") " << want.Width
                    << "x" << want.Height << " x" << reference.Multiple();
      return false;
    }
    window_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const pc::PixelTarget target{window_.data(), width, width, height, {}};
    for (int y = area.Top; y < area.Bottom; ++y) {
      std::fill_n(window_.begin() + static_cast<std::ptrdiff_t>(y) * width + area.Left,
                  area.Right - area.Left, 0xDEADBEEFU);
    }
    scaler.Draw(video_.data(), colours_, area, target);
    if (area == pc::Area{0, 0, width, height}) {
      scaler.DrawBars(target);
    }
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) {
        const bool inside = x >= want.Left && x < want.Left + want.Width && y >= want.Top &&
                            y < want.Top + want.Height;
        if (!inside && area != pc::Area{0, 0, width, height}) {
          continue;  // the bars are drawn with the whole window only
        }
        const std::uint32_t shown = window_[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t wanted = reference.At(video_.data(), colours_, x, y);
        if (shown != wanted) {
          ADD_FAILURE() << width << "x" << height << " (the picture " << want.Width << "x"
                        << want.Height << " x" << reference.Multiple() << "): pixel (" << x << ", "
                        << y << ") is " << std::hex << shown << ", should be " << wanted;
          return false;
        }
      }
    }
    return true;
  }

  // Every column over a band of rows, and every row over a band of columns,
  // where the band is a few whole multiples deep at a random place.
  bool Bands(int width, int height, std::mt19937 &random) {
    const Rectangle picture = PictureIn(width, height);
    const int depth =
        std::min({picture.Height, picture.Width, 2 * (picture.Width / SourceWidth) + 3});
    const int top = picture.Top +
                    static_cast<int>(random() % static_cast<unsigned>(picture.Height - depth + 1));
    const int left = picture.Left +
                     static_cast<int>(random() % static_cast<unsigned>(picture.Width - depth + 1));
    return Same(width, height, pc::Area{0, top, width, top + depth}) &&
           Same(width, height, pc::Area{left, 0, left + depth, height});
  }

  std::vector<std::uint8_t> video_;
  pc::WindowColours colours_{};
  std::vector<std::uint32_t> window_;
};

// Windows as tall as 2160: the picture as wide as the window, 320 to 2880,
// its height rounded from three quarters of it.
TEST_F(ScalerReference, EveryPictureWidth) {
  std::mt19937 random(1);
  for (int width = 320; width <= 2880; ++width) {
    ASSERT_TRUE(Bands(width, 2160, random));
  }
}

// Windows 3840 wide: the picture as tall as the window, 240 to 2160, its width
// rounded from four thirds of it; and windows just too short for the width,
// 200 to 240 tall.
TEST_F(ScalerReference, EveryPictureHeight) {
  std::mt19937 random(2);
  for (int height = 240; height <= 2160; ++height) {
    ASSERT_TRUE(Bands(3840, height, random));
  }
  for (int height = 200; height < 240; ++height) {
    ASSERT_TRUE(Bands(320, height, random));
  }
}

// Whole windows, bars and all, at sizes people have.
TEST_F(ScalerReference, WholeWindows) {
  for (const auto &[width, height] : std::vector<std::pair<int, int>>{{320, 240},
                                                                      {321, 241},
                                                                      {640, 480},
                                                                      {641, 479},
                                                                      {800, 600},
                                                                      {1024, 768},
                                                                      {1280, 720},
                                                                      {1366, 768},
                                                                      {1920, 1080},
                                                                      {2560, 1440},
                                                                      {3840, 2160},
                                                                      {500, 1000},
                                                                      {1000, 400}}) {
    EXPECT_TRUE(Same(width, height, pc::Area{0, 0, width, height}));
  }
}

}  // namespace
