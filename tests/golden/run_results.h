// What a whole run leaves behind, read back from the machine and the grids:
// the picture, the heights, the shades and the palette. Golden runs and the
// many-seeds test compare these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// A height that was never made: the run was cut short before its point.
inline constexpr std::uint32_t Unmade = 0xFFFFFFFFU;

// Every result is kept row after row, top to bottom, so that "first" means
// the same for all of them: the topmost row, then the leftmost point.
struct RunResults {
  int ExitCode = -1;
  std::vector<std::uint8_t> Video;     // 320 x 200 colour indices
  std::vector<std::uint32_t> Heights;  // bit patterns; Unmade where none was made
  std::vector<std::uint8_t> Shades;
  std::vector<std::uint8_t> Dac;  // 256 entries of red, green, blue
};

// Reads the results of the run that has just ended on the current machine.
// Video memory is read as the wait for the final key left it: the text mode
// that follows does not touch it.
RunResults ReadBack(int exitCode);

enum class Result { Video, Heights, Shades, Dac };
inline constexpr Result AllResults[] = {Result::Video, Result::Heights, Result::Shades,
                                        Result::Dac};
const char *NameOf(Result result);

// How a result is laid out: rows of values of a few bytes each.
struct Layout {
  std::size_t Rows;
  std::size_t RowValues;
  std::size_t ValueBytes;
  [[nodiscard]] std::size_t RowBytes() const { return RowValues * ValueBytes; }
};
Layout LayoutOf(Result result);

// The bytes a result is hashed over (heights as little-endian bit patterns).
std::vector<std::uint8_t> BytesOf(const RunResults &results, Result result);
// A figure a reader can check at a glance: counts of colours, sea and land, shades.
std::string FigureOf(const RunResults &results, Result result);

// Value number x of row y, in words: where it is and what it holds.
std::string PointText(Result result, std::size_t y, std::size_t x);
std::string ValueText(Result result, const std::uint8_t *value);

}  // namespace golden
