#include "sharp_scaler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "display_shape.h"

namespace pc {

namespace {

constexpr int SourceWidth = VideoWidth;
constexpr int SourceHeight = VideoHeight;
constexpr int AspectWidth = DisplayAspect.Width;
constexpr int AspectHeight = DisplayAspect.Height;

// a + (b - a) x weight / 256 in each byte of a 32-bit pixel, rounded.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  constexpr std::uint32_t Lanes = 0x00FF00FFU;
  constexpr std::uint32_t Half = 0x00800080U;
  const std::uint32_t keep = 256U - weight;
  const std::uint32_t even = (((a & Lanes) * keep + (b & Lanes) * weight + Half) >> 8U) & Lanes;
  const std::uint32_t odd =
      ((((a >> 8U) & Lanes) * keep + ((b >> 8U) & Lanes) * weight + Half) >> 8U) & Lanes;
  return even | (odd << 8U);
}

// Blend over whole lines, byte by byte: the same rounding in each byte as
// Blend's, in a loop that compilers make into vector code (16 bytes, four
// pixels, at a time with SSE2 or WebAssembly SIMD).
void BlendLines(const std::uint32_t *upper, const std::uint32_t *lower, std::uint32_t weight,
                std::uint32_t *out, std::size_t count) {
  const auto *a = reinterpret_cast<const std::uint8_t *>(upper);
  const auto *b = reinterpret_cast<const std::uint8_t *>(lower);
  auto *blended = reinterpret_cast<std::uint8_t *>(out);
  const auto keep = static_cast<std::uint16_t>(256U - weight);
  const auto other = static_cast<std::uint16_t>(weight);
  for (std::size_t i = 0; i < count * 4; ++i) {
    blended[i] = static_cast<std::uint8_t>((a[i] * keep + b[i] * other + 128U) >> 8U);
  }
}

std::uint32_t Arrange(std::uint32_t rgb, const PixelLayout &layout) {
  return ((rgb >> 16U) & 0xFFU) << static_cast<unsigned>(layout.RedShift) |
         ((rgb >> 8U) & 0xFFU) << static_cast<unsigned>(layout.GreenShift) |
         (rgb & 0xFFU) << static_cast<unsigned>(layout.BlueShift);
}

}  // namespace

WindowColours InLayout(const PackedPalette &palette, const PixelLayout &layout) {
  WindowColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = Arrange(palette[i], layout);
  }
  return colours;
}

void SharpScaler::MakeTaps(int sourceSize, int multiple, int targetSize, std::vector<Tap> &taps,
                           std::vector<std::int32_t> &firstReached,
                           std::vector<std::int32_t> &lastReached) {
  // Window pixel t samples the whole-multiple image at u = (t + 1/2) x
  // inner / target - 1/2; in units of 1 / (2 target) that is exactly
  // (2t + 1) x inner - target.
  const long inner = static_cast<long>(sourceSize) * multiple;
  const long target = targetSize;
  taps.resize(static_cast<std::size_t>(targetSize));
  firstReached.assign(static_cast<std::size_t>(sourceSize), std::numeric_limits<int>::max());
  lastReached.assign(static_cast<std::size_t>(sourceSize), 0);
  for (int t = 0; t < targetSize; ++t) {
    const long position = (2L * t + 1) * inner - target;
    long index = 0;
    long weight = 0;
    if (position > 0) {
      index = position / (2 * target);
      weight = ((position % (2 * target)) * 256 + target) / (2 * target);
      if (weight == 256) {
        ++index;
        weight = 0;
      }
    }
    index = std::min(index, inner - 1);
    const long next = std::min(index + 1, inner - 1);
    Tap tap{static_cast<std::int16_t>(index / multiple), static_cast<std::int16_t>(next / multiple),
            static_cast<std::uint16_t>(weight)};
    if (tap.First == tap.Second || tap.Weight == 0) {
      tap.Second = tap.First;
      tap.Weight = 0;
    }
    taps[static_cast<std::size_t>(t)] = tap;
    for (const int source : {static_cast<int>(tap.First), static_cast<int>(tap.Second)}) {
      auto &first = firstReached[static_cast<std::size_t>(source)];
      auto &last = lastReached[static_cast<std::size_t>(source)];
      first = std::min(first, t);
      last = std::max(last, t + 1);
    }
  }
  // Shrunk below its size, a picture pixel may reach no window pixel: it
  // gets an empty range where it would be, so that ranges stay in order.
  for (std::size_t source = 0; source < firstReached.size(); ++source) {
    if (firstReached[source] >= lastReached[source]) {
      const std::int32_t at = source == 0 ? 0 : lastReached[source - 1];
      firstReached[source] = lastReached[source] = at;
    }
  }
}

void SharpScaler::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  int pictureWidth = width_;
  int pictureHeight = (width_ * AspectHeight + AspectWidth / 2) / AspectWidth;
  if (pictureHeight > height_) {
    pictureHeight = height_;
    pictureWidth = (height_ * AspectWidth + AspectHeight / 2) / AspectHeight;
  }
  pictureWidth = std::clamp(pictureWidth, 1, width_);
  pictureHeight = std::clamp(pictureHeight, 1, height_);
  const int left = (width_ - pictureWidth) / 2;
  const int top = (height_ - pictureHeight) / 2;
  picture_ = Area{left, top, left + pictureWidth, top + pictureHeight};
  multiple_ = std::max(1, std::min(pictureWidth / SourceWidth, pictureHeight / SourceHeight));
  MakeTaps(SourceWidth, multiple_, pictureWidth, columns_, columnFirst_, columnEnd_);
  MakeTaps(SourceHeight, multiple_, pictureHeight, rows_, rowFirst_, rowEnd_);
}

Area SharpScaler::Reached(const Area &source) const {
  const Area clipped{std::max(source.Left, 0), std::max(source.Top, 0),
                     std::min(source.Right, SourceWidth), std::min(source.Bottom, SourceHeight)};
  if (clipped.Empty() || columns_.empty()) {
    return {};
  }
  const auto at = [](int index) { return static_cast<std::size_t>(index); };
  Area reached{columnFirst_[at(clipped.Left)], rowFirst_[at(clipped.Top)],
               columnEnd_[at(clipped.Right - 1)], rowEnd_[at(clipped.Bottom - 1)]};
  if (reached.Empty()) {
    return {};
  }
  reached.Left += picture_.Left;
  reached.Right += picture_.Left;
  reached.Top += picture_.Top;
  reached.Bottom += picture_.Top;
  return reached;
}

void SharpScaler::DrawAcross(const std::uint8_t *source, const WindowColours &colours, int left,
                             int right, std::uint32_t *out) const {
  int x = left;
  while (x < right) {
    const Tap &column = columns_[static_cast<std::size_t>(x - picture_.Left)];
    if (column.Weight == 0) {
      // A run of window pixels showing one picture pixel.
      const int end =
          std::min(right, picture_.Left + columnEnd_[static_cast<std::size_t>(column.First)]);
      int stop = x + 1;
      while (stop < end && columns_[static_cast<std::size_t>(stop - picture_.Left)].Weight == 0) {
        ++stop;
      }
      std::fill(out + (x - left), out + (stop - left), colours[source[column.First]]);
      x = stop;
      continue;
    }
    out[x - left] =
        Blend(colours[source[column.First]], colours[source[column.Second]], column.Weight);
    ++x;
  }
}

void SharpScaler::Draw(const std::uint8_t *video, const WindowColours &colours, const Area &area,
                       const PixelTarget &target) const {
  const int left = std::max({area.Left, picture_.Left, target.Left});
  const int right = std::min({area.Right, picture_.Right, target.Left + target.Width});
  const int top = std::max({area.Top, picture_.Top, target.Top});
  const int bottom = std::min({area.Bottom, picture_.Bottom, target.Top + target.Height});
  if (left >= right || top >= bottom) {
    return;
  }
  const auto count = static_cast<std::size_t>(right - left);
  // Picture rows scaled across, the last two used: a picture row is scaled
  // once for all the window rows it reaches, which copy it, and a row
  // between two picture rows is the blend of two such lines.
  struct Line {
    int Source = -1;
    std::vector<std::uint32_t> Pixels;
  };
  std::array<Line, 2> lines{};
  const auto across = [&](int source, Line &line) {
    if (line.Source != source) {
      line.Pixels.resize(count);
      DrawAcross(video + static_cast<std::ptrdiff_t>(source) * SourceWidth, colours, left, right,
                 line.Pixels.data());
      line.Source = source;
    }
  };
  for (int y = top; y < bottom; ++y) {
    const Tap &row = rows_[static_cast<std::size_t>(y - picture_.Top)];
    // Where window pixel left of this row goes: the target may be a block of
    // the window, from (target.Left, target.Top).
    std::uint32_t *out = target.Pixels +
                         static_cast<std::ptrdiff_t>(y - target.Top) * target.Pitch +
                         (left - target.Left);
    if (row.Weight == 0) {
      Line &line = lines[1].Source == row.First ? lines[1] : lines[0];
      across(row.First, line);
      std::copy(line.Pixels.begin(), line.Pixels.end(), out);
      continue;
    }
    if (lines[1].Source == row.First || lines[0].Source == row.Second) {
      std::swap(lines[0], lines[1]);
    }
    across(row.First, lines[0]);
    across(row.Second, lines[1]);
    BlendLines(lines[0].Pixels.data(), lines[1].Pixels.data(), row.Weight, out, count);
  }
}

void SharpScaler::DrawBars(const PixelTarget &target) const {
  const int width = std::min(width_, target.Width);
  const int height = std::min(height_, target.Height);
  for (int y = 0; y < height; ++y) {
    std::uint32_t *out = target.Pixels + static_cast<std::ptrdiff_t>(y) * target.Pitch;
    if (y < picture_.Top || y >= picture_.Bottom) {
      std::fill(out, out + width, 0U);
      continue;
    }
    std::fill(out, out + std::min(picture_.Left, width), 0U);
    std::fill(out + std::min(picture_.Right, width), out + width, 0U);
  }
}

}  // namespace pc
