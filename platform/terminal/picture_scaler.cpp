/*
 * Turns the 320 x 200 picture into target pixels through precomputed weights, one table for
 * columns and one for rows. Resize builds both and has to run before a target pixel is read, since
 * the readers index the spans unchecked, with x and y inside the size last set. A span marks a
 * stretch of its axis's taps, and a tap names a source pixel and how much of it is covered. The
 * readers cross a row span with a column span, so the weight of a source pixel is the product of
 * its two taps.
 */
#include "picture_scaler.h"

#include <algorithm>

#include "machine/frame.h"

namespace pc {

void PictureScaler::MakeTaps(int sourceSize, int targetSize, std::vector<Tap> &taps,
                             std::vector<Span> &spans) {
  taps.clear();
  spans.clear();
  // Target pixel t covers [t S / N, (t + 1) S / N) of the source; measured in
  // units of 1 / N, source pixel s covers [s N, (s + 1) N).
  const long size = sourceSize;
  const long count = targetSize;
  for (long t = 0; t < count; ++t) {
    // With 320 source columns and 200 targets, target 0 covers [0, 320): source 0 gives 200 and
    // source 1 gives 120, together 320. Enlarged to 640, target 1 covers [320, 640), which lies
    // inside source 0, and gets a single tap of 320.
    const long begin = t * size;
    const long end = (t + 1) * size;
    Span span{static_cast<std::uint32_t>(taps.size()), 0};
    for (long s = begin / count; s < sourceSize && s * count < end; ++s) {
      const long overlap = std::min((s + 1) * count, end) - std::max(s * count, begin);
      if (overlap > 0) {
        taps.push_back(Tap{static_cast<std::int16_t>(s), static_cast<std::uint16_t>(overlap)});
        ++span.Count;
      }
    }
    spans.push_back(span);
  }
}

void PictureScaler::Resize(int width, int height) {
  // A size below 1 becomes 1, so MakeTaps never divides by zero and each axis has at least one
  // span.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  MakeTaps(VideoWidth, width_, columnTaps_, columnSpans_);
  MakeTaps(VideoHeight, height_, rowTaps_, rowSpans_);
}

Area PictureScaler::Reached(const Area &picture) const {
  if (picture.Empty()) {
    return {};
  }
  // Rounds outwards, so that a target pixel touched only in part is included. At width 100,
  // picture columns 5 to 7 (end excluded) give 500 / 320 = 1 and 1019 / 320 = 3: target columns 1
  // and 2.
  const auto first = [](int from, int target, int source) { return from * target / source; };
  const auto last = [](int to, int target, int source) {
    return (to * target + source - 1) / source;
  };
  return Area{first(picture.Left, width_, VideoWidth), first(picture.Top, height_, VideoHeight),
              std::min(width_, last(picture.Right, width_, VideoWidth)),
              std::min(height_, last(picture.Bottom, height_, VideoHeight))};
}

std::uint32_t PictureScaler::Pixel(const std::uint8_t *video, const PackedPalette &palette, int x,
                                   int y) const {
  const Span columns = columnSpans_[static_cast<std::size_t>(x)];
  const Span rows = rowSpans_[static_cast<std::size_t>(y)];
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  for (std::uint32_t r = 0; r < rows.Count; ++r) {
    const Tap row = rowTaps_[rows.First + r];
    const std::uint8_t *line = video + static_cast<std::ptrdiff_t>(row.Source) * VideoWidth;
    for (std::uint32_t c = 0; c < columns.Count; ++c) {
      const Tap column = columnTaps_[columns.First + c];
      const std::uint32_t colour = palette[line[column.Source]];
      // The weights of a box add up to 64000, so a channel's sum is at most 64000 x 255 = 16320000
      // and fits 32 bits.
      const std::uint32_t weight = std::uint32_t{row.Weight} * column.Weight;
      // Red is shifted but not masked: palette entries must have a clear top byte.
      red += weight * (colour >> 16);
      green += weight * ((colour >> 8) & 0xFFU);
      blue += weight * (colour & 0xFFU);
    }
  }
  // The weights of each axis add up to the source size.
  constexpr std::uint32_t Total = std::uint32_t{VideoWidth} * VideoHeight;
  const auto average = [](std::uint32_t sum) { return (sum + Total / 2) / Total; };
  return (average(red) << 16) | (average(green) << 8) | average(blue);
}

unsigned PictureScaler::ZeroAndOther(const std::uint8_t *video, int x, int y, int count) const {
  const Span columns = columnSpans_[static_cast<std::size_t>(x)];
  unsigned found = 0;
  for (int target = y; target < y + count; ++target) {
    const Span rows = rowSpans_[static_cast<std::size_t>(target)];
    for (std::uint32_t r = 0; r < rows.Count; ++r) {
      const std::uint8_t *line =
          video + static_cast<std::ptrdiff_t>(rowTaps_[rows.First + r].Source) * VideoWidth;
      for (std::uint32_t c = 0; c < columns.Count; ++c) {
        // The bits gather over the whole strip: 3 means that both kinds occur, and a count of 0
        // gives 0.
        found |= line[columnTaps_[columns.First + c].Source] == 0 ? 1U : 2U;
      }
    }
  }
  return found;
}

std::uint8_t PictureScaler::Dominant(const std::uint8_t *video, int x, int y) const {
  const Span columns = columnSpans_[static_cast<std::size_t>(x)];
  const Span rows = rowSpans_[static_cast<std::size_t>(y)];
  // A box holds few pixels: a short list of the indices met is enough.
  constexpr std::size_t Most = 64;
  std::array<std::uint8_t, Most> indices{};
  std::array<std::uint32_t, Most> weights{};
  std::size_t found = 0;
  for (std::uint32_t r = 0; r < rows.Count; ++r) {
    const Tap row = rowTaps_[rows.First + r];
    const std::uint8_t *line = video + static_cast<std::ptrdiff_t>(row.Source) * VideoWidth;
    for (std::uint32_t c = 0; c < columns.Count; ++c) {
      const Tap column = columnTaps_[columns.First + c];
      const std::uint8_t index = line[column.Source];
      const std::uint32_t weight = std::uint32_t{row.Weight} * column.Weight;
      std::size_t i = 0;
      while (i < found && indices[i] != index) {
        ++i;
      }
      if (i == found) {
        if (found == Most) {
          continue;  // a box this varied has its winner among the first
        }
        indices[found] = index;
        weights[found++] = 0;
      }
      weights[i] += weight;
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < found; ++i) {
    // Strictly greater, so that among equal weights the index met first, row by row from the top
    // left, wins.
    if (weights[i] > weights[best]) {
      best = i;
    }
  }
  return indices[best];
}

}  // namespace pc
