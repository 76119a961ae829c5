/*
 * Writes an image as one sixel control string, appended to the caller's text. Append first has
 * ChoosePalette give every colour in the image a register, then turns the pixels into register
 * numbers, writes the colour definitions, and draws bands of six rows, one pass per colour used.
 * The working buffers are members only to save allocations: each call rebuilds them, so nothing
 * carries over from one image to the next.
 */
#include "sixel_encoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace pc {

namespace {

// Pixels that are 0 in the image's sixels keep what the cell shows (P2 = 1);
// square pixels, and the image's size, in its raster attributes.
constexpr std::string_view Start = "\x1bP0;1;0q\"1;1;";
constexpr std::string_view End = "\x1b\\";

// Squared distance in RGB; at most 3 x 255 x 255 = 195075, so it fits an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  const auto part = [](std::uint32_t colour, unsigned shift) {
    return static_cast<int>((colour >> shift) & 0xFFU);
  };
  int sum = 0;
  for (const unsigned shift : {16U, 8U, 0U}) {
    const int d = part(a, shift) - part(b, shift);
    sum += d * d;
  }
  return sum;
}

void AppendNumber(std::string &out, int number) { out += std::to_string(number); }

// count copies of the sixel character: repeated ones as "!count".
void AppendRun(std::string &out, char sixel, int count) {
  // A repeat costs at least three characters, so it saves only from four copies on.
  if (count >= 4) {
    out += '!';
    AppendNumber(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

void SixelEncoder::ChoosePalette(const std::uint32_t *pixels, int width, int height, int pitch,
                                 std::span<const std::uint32_t> kept) {
  std::unordered_map<std::uint32_t, int> counts;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t *row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    // Pixels are counted by runs, which needs one map lookup per change of colour instead of one
    // per pixel. Reading row[0] requires a width of at least 1, which Append has checked.
    std::uint32_t last = row[0] & 0xFFFFFFU;
    int run = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = row[x] & 0xFFFFFFU;
      if (colour != last) {
        counts[last] += run;
        last = colour;
        run = 0;
      }
      ++run;
    }
    counts[last] += run;
  }
  palette_.clear();
  register_.clear();
  const auto give = [&](std::uint32_t colour) {
    register_[colour] = static_cast<int>(palette_.size());
    palette_.push_back(colour);
  };
  for (const std::uint32_t colour : kept) {
    const std::uint32_t rgb = colour & 0xFFFFFFU;
    // A kept colour takes a register only if the image has it, and only once, so that unused or
    // repeated ones take no room from the others.
    if (palette_.size() < Registers && counts.contains(rgb) && !register_.contains(rgb)) {
      give(rgb);
    }
  }
  std::vector<std::pair<int, std::uint32_t>> byCount;
  byCount.reserve(counts.size());
  for (const auto &[colour, count] : counts) {
    if (count > 0 && !register_.contains(colour)) {
      // The count is negated so that a plain ascending sort puts the largest first.
      byCount.emplace_back(-count, colour);
    }
  }
  // The commonest first; among equals, by colour, so that the image is the
  // same whatever the map's order.
  std::sort(byCount.begin(), byCount.end());
  std::size_t next = 0;
  for (; next < byCount.size() && palette_.size() < Registers; ++next) {
    give(byCount[next].second);
  }
  // Colours are left over only once all registers are taken, so palette_[0] exists here. Among
  // equally near ones the lowest register wins.
  for (; next < byCount.size(); ++next) {
    const std::uint32_t colour = byCount[next].second;
    std::size_t best = 0;
    for (std::size_t r = 1; r < palette_.size(); ++r) {
      if (Distance(colour, palette_[r]) < Distance(colour, palette_[best])) {
        best = r;
      }
    }
    register_[colour] = static_cast<int>(best);
  }
}

void SixelEncoder::Append(const std::uint32_t *pixels, int width, int height, int pitch,
                          std::string &out, std::span<const std::uint32_t> kept) {
  if (width <= 0 || height <= 0) {
    return;
  }
  ChoosePalette(pixels, width, height, pitch, kept);
  const auto w = static_cast<std::size_t>(width);
  indexes_.resize(w * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t *row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    // The complement differs from the first pixel in its low 24 bits, so the first comparison
    // always fails and index is looked up before it is used.
    std::uint32_t last = ~row[0];
    int index = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = row[x] & 0xFFFFFFU;
      if (colour != last) {
        last = colour;
        // The find can't miss: ChoosePalette masked the same pixels the same way and registered
        // each colour. Register numbers stop at 255, so they fit the bytes of indexes_.
        index = register_.find(colour)->second;
      }
      indexes_[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(index);
    }
  }

  out += Start;
  // Start ends inside the raster attributes, so width and height must follow it directly.
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (std::size_t r = 0; r < palette_.size(); ++r) {
    const std::uint32_t colour = palette_[r];
    out += '#';
    AppendNumber(out, static_cast<int>(r));
    out += ";2";
    for (const unsigned shift : {16U, 8U, 0U}) {
      out += ';';
      AppendNumber(out, Percent(static_cast<int>((colour >> shift) & 0xFFU)));
    }
  }

  const std::size_t registers = palette_.size();
  // One byte per register and column, holding the six rows of a band as bits. Both buffers must be
  // all zero when a band begins; the drawing loop restores that.
  masks_.assign(registers * w, 0);
  ends_.assign(registers, 0);
  std::vector<int> used;
  for (int top = 0; top < height; top += 6) {
    used.clear();
    const int rows = std::min(6, height - top);
    for (int bit = 0; bit < rows; ++bit) {
      const std::uint8_t *row = indexes_.data() + static_cast<std::size_t>(top + bit) * w;
      for (int x = 0; x < width; ++x) {
        const int r = row[x];
        // An end of 0 means that the register has not been met in this band, so it enters used
        // just once.
        if (ends_[static_cast<std::size_t>(r)] == 0) {
          used.push_back(r);
        }
        ends_[static_cast<std::size_t>(r)] = std::max(ends_[static_cast<std::size_t>(r)], x + 1);
        masks_[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(x)] |=
            static_cast<std::uint8_t>(1U << static_cast<unsigned>(bit));
      }
    }
    std::sort(used.begin(), used.end());
    for (std::size_t u = 0; u < used.size(); ++u) {
      const auto r = static_cast<std::size_t>(used[u]);
      std::uint8_t *mask = masks_.data() + r * w;
      out += '#';
      AppendNumber(out, static_cast<int>(r));
      const int end = ends_[r];
      int x = 0;
      while (x < end) {
        const std::uint8_t bits = mask[x];
        int stop = x + 1;
        while (stop < end && mask[stop] == bits) {
          ++stop;
        }
        // The top row is bit 0: a colour in rows 0 and 2 of a column has bits 5, and '?' + 5 is
        // 'D'. Columns without the colour become '?', which draws nothing; those past its last
        // column are not sent.
        AppendRun(out, static_cast<char>('?' + bits), stop - x);
        x = stop;
      }
      // No bit was set at or past end, so clearing up to there is enough for the next band.
      std::fill(mask, mask + end, std::uint8_t{0});
      ends_[r] = 0;
      if (u + 1 < used.size()) {
        out += '$';  // back to the row's start for the next colour
      }
    }
    // Nothing follows the last band: at height 200 it starts at row 198, and 204 is past the
    // image.
    if (top + 6 < height) {
      out += '-';  // the next six rows
    }
  }
  out += End;
}

}  // namespace pc
