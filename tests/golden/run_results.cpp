/*
 * Copies the state a run leaves in the machine and the grids into flat arrays, then turns those
 * into the bytes, figures and words by which runs are compared. ReadBack must be called before
 * another run changes that state; nothing after it touches the machine. BytesOf, LayoutOf,
 * PointText and ValueText rest on one shared order of rows, values and bytes, so a change to one
 * has to be carried through the others.
 */
#include "run_results.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "machine/pc_model.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace golden {

namespace {

constexpr int Points = GridWidth * GridHeight;

std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FloatOf(std::uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Text beyond 199 characters is cut off. Strings have to be passed as char pointers, since the
// values go straight to snprintf.
std::string Format(const char *format, auto... values) {
  char text[200];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

RunResults ReadBack(int exitCode) {
  const pc::Machine &m = pc::TheMachine();
  RunResults results;
  results.ExitCode = exitCode;
  results.Video.assign(m.Video.begin(), m.Video.begin() + pc::VideoBytes);
  results.Heights.reserve(Points);
  results.Shades.reserve(Points);
  // The height grid is stored column by column, so y runs outside and x inside to give row order.
  // Both count from 1.
  for (std::int16_t y = 1; y <= GridHeight; ++y) {
    for (std::int16_t x = 1; x <= GridWidth; ++x) {
      // Bit by bit: touching a fresh block's signalling NaN as a float would trap.
      std::uint32_t bits = 0;
      std::memcpy(&bits, &HeightAt(x, y), sizeof bits);
      // All exponent bits set with a nonzero fraction is a NaN: 0x7FA00000 becomes Unmade, while
      // infinity, 0x7F800000, keeps its bits.
      const bool nan = (bits & 0x7F800000U) == 0x7F800000U && (bits & 0x007FFFFFU) != 0;
      results.Heights.push_back(nan ? Unmade : bits);
      results.Shades.push_back(ShadeAt(x, y));
    }
  }
  for (const pc::Rgb6 &entry : m.Dac) {
    results.Dac.insert(results.Dac.end(), {entry.Red, entry.Green, entry.Blue});
  }
  return results;
}

const char *NameOf(Result result) {
  switch (result) {
    case Result::Video:
      return "video";
    case Result::Heights:
      return "heights";
    case Result::Shades:
      return "shades";
    case Result::Dac:
      return "dac";
  }
  return "?";
}

std::vector<std::uint8_t> BytesOf(const RunResults &results, Result result) {
  switch (result) {
    case Result::Video:
      return results.Video;
    case Result::Heights: {
      std::vector<std::uint8_t> bytes;
      bytes.reserve(results.Heights.size() * 4);
      for (const std::uint32_t bits : results.Heights) {
        // Lowest byte first whatever the host's byte order: 1.0F, 0x3F800000, gives 00 00 80 3F.
        for (unsigned shift = 0; shift < 32; shift += 8) {
          bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
      }
      return bytes;
    }
    case Result::Shades:
      return results.Shades;
    case Result::Dac:
      return results.Dac;
  }
  return {};
}

std::string FigureOf(const RunResults &results, Result result) {
  switch (result) {
    case Result::Video: {
      int black = 0, text = 0, water = 0, land = 0, other = 0;
      for (const std::uint8_t colour : results.Video) {
        if (colour == 0) {
          ++black;
        } else if (colour == 15) {
          ++text;
        } else if (colour >= 31 && colour <= 45) {
          ++water;
        } else if (colour >= 121) {
          ++land;
        } else {
          ++other;
        }
      }
      return Format("black %d, text %d, water %d, land %d, other %d", black, text, water, land,
                    other);
    }
    case Result::Heights: {
      int sea = 0, land = 0, below = 0, unmade = 0, top = 0;
      for (const std::uint32_t bits : results.Heights) {
        const float h = FloatOf(bits);
        // Tested before the comparisons with 0, which are false for a NaN and would count the
        // point as below.
        if (bits == Unmade) {
          ++unmade;
        } else if (bits == BitsOf(SeaHeight)) {
          ++sea;
        } else if (h >= 0.0F) {
          ++land;
          // A part of land, not a class of its own, so the other four counts add up to the number
          // of points.
          top += h == 1.0F ? 1 : 0;
        } else {
          ++below;
        }
      }
      return Format("sea %d, land %d (at 1: %d), other below 0 %d, unmade %d", sea, land, top,
                    below, unmade);
    }
    case Result::Shades: {
      // One slot for each value a byte can hold, so an unexpected shade stays in bounds. Shades
      // outside 1 to 15 are missing from the figure but still change the hash.
      std::array<int, 256> count{};
      for (const std::uint8_t shade : results.Shades) {
        ++count[shade];
      }
      std::string figure = "shades 1..15:";
      for (int shade = 1; shade <= 15; ++shade) {
        figure += ' ';
        figure += std::to_string(count[static_cast<std::size_t>(shade)]);
      }
      return figure;
    }
    case Result::Dac: {
      long sum = 0;
      for (const std::uint8_t component : results.Dac) {
        sum += component;
      }
      // Needs the full palette: entry 255 reads bytes 765 to 767.
      const auto entry = [&](std::size_t i) {
        return Format("%d %d %d", results.Dac[3 * i], results.Dac[3 * i + 1],
                      results.Dac[3 * i + 2]);
      };
      return Format("sum %ld; entry 15: %s; entry 40: %s; entry 255: %s", sum, entry(15).c_str(),
                    entry(40).c_str(), entry(255).c_str());
    }
  }
  return {};
}

Layout LayoutOf(Result result) {
  switch (result) {
    case Result::Video:
    case Result::Shades:
      return {GridHeight, GridWidth, 1};
    case Result::Heights:
      return {GridHeight, GridWidth, 4};
    case Result::Dac:
      return {256, 3, 1};
  }
  return {0, 0, 0};
}

std::string PointText(Result result, std::size_t y, std::size_t x) {
  switch (result) {
    case Result::Video:
      return Format("screen pixel x %zu, y %zu", x, y);
    case Result::Heights:
    case Result::Shades:
      // Grid points are named from 1, as HeightAt takes them, but screen pixels from 0: x 0, y 0
      // here is grid point 1, 1.
      return Format("grid point x %zu, y %zu", x + 1, y + 1);
    case Result::Dac:
      return Format("palette entry %zu, %s", y, x == 0 ? "red" : x == 1 ? "green" : "blue");
  }
  return {};
}

// For heights, value must point to four readable bytes; for the other results, one is enough.
std::string ValueText(Result result, const std::uint8_t *value) {
  if (result != Result::Heights) {
    return std::to_string(*value);
  }
  // Undoes the byte order of BytesOf. Each byte is widened first, as a shift by 24 could otherwise
  // reach the sign bit of an int.
  const std::uint32_t bits =
      static_cast<std::uint32_t>(value[0]) | static_cast<std::uint32_t>(value[1]) << 8U |
      static_cast<std::uint32_t>(value[2]) << 16U | static_cast<std::uint32_t>(value[3]) << 24U;
  if (bits == Unmade) {
    return "unmade";
  }
  // Nine significant digits tell any two different floats apart.
  return Format("%.9g (0x%08x)", static_cast<double>(FloatOf(bits)), bits);
}

}  // namespace golden
