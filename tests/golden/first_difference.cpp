#include "first_difference.h"

#include <algorithm>
#include <cstring>

#include "hashes.h"

namespace golden {

namespace {

std::vector<std::uint32_t> HashRows(const Layout &layout, const std::vector<std::uint8_t> &bytes) {
  std::vector<std::uint32_t> hashes;
  for (std::size_t row = 0; row < layout.Rows; ++row) {
    hashes.push_back(ShortHash(bytes.data() + row * layout.RowBytes(), layout.RowBytes()));
  }
  return hashes;
}

}  // namespace

RowKeeping Keep(Result result, const std::vector<std::uint8_t> &bytes) {
  const Layout layout = LayoutOf(result);
  const std::size_t rows = result == Result::Dac ? layout.Rows : std::min(KeptRows, layout.Rows);
  RowKeeping kept;
  kept.FirstRows.assign(bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(rows * layout.RowBytes()));
  for (const std::uint32_t hash : HashRows(layout, bytes)) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
      kept.RowHashes.push_back(static_cast<std::uint8_t>(hash >> shift));
    }
  }
  return kept;
}

std::string FirstDifference(Result result, const RowKeeping &expected,
                            const std::vector<std::uint8_t> &got) {
  const Layout layout = LayoutOf(result);
  if (got.size() != layout.Rows * layout.RowBytes() ||
      expected.RowHashes.size() != 4 * layout.Rows) {
    return "the result or its kept values have the wrong size";
  }
  const std::vector<std::uint32_t> gotHashes = HashRows(layout, got);
  std::size_t first = layout.Rows;
  std::size_t differing = 0;
  for (std::size_t row = 0; row < layout.Rows; ++row) {
    std::uint32_t hash = 0;
    std::memcpy(&hash, expected.RowHashes.data() + 4 * row, sizeof hash);
    if (hash != gotHashes[row] && differing++ == 0) {
      first = row;
    }
  }
  if (differing == 0) {
    return {};
  }
  const std::string rows =
      std::to_string(differing) + " of " + std::to_string(layout.Rows) + " rows differ";
  const std::size_t kept = expected.FirstRows.size() / layout.RowBytes();
  if (first >= kept) {
    return "the first " + std::to_string(kept) + " rows match, the first to differ is row " +
           std::to_string(first) + " (its expected values are not kept); " + rows;
  }
  for (std::size_t x = 0; x < layout.RowValues; ++x) {
    const std::size_t at = first * layout.RowBytes() + x * layout.ValueBytes;
    if (std::memcmp(expected.FirstRows.data() + at, got.data() + at, layout.ValueBytes) != 0) {
      return "first difference at " + PointText(result, first, x) + ": expected " +
             ValueText(result, expected.FirstRows.data() + at) + ", got " +
             ValueText(result, got.data() + at) + "; " + rows;
    }
  }
  return "row " + std::to_string(first) + " differs only in its hash; " + rows;
}

}  // namespace golden
