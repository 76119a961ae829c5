/*
 * Boils a result down to a few whole rows plus a hash and a sum for every row, and later uses that
 * record to say in words where another result first departs from it. Keep builds the record.
 * FirstDifference compares row hashes to find the first differing row, then compares values
 * directly if that row was kept whole; otherwise LoneDifference tries to work the expected value
 * back from the row's hash and sum. Both sides must use the same layout, byte order and ShortHash,
 * or matching rows would seem to differ. Nothing is remembered between calls.
 */
#include "first_difference.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "hashes.h"

namespace golden {

namespace {

// Reads least significant byte first whatever the machine: the two bytes 34 12 (hex) give 0x1234.
// A value may have at most four bytes, as the result and the shifts are 32 bits wide.
std::uint32_t ValueAt(const Layout &layout, const std::uint8_t *value) {
  std::uint32_t number = 0;
  for (std::size_t byte = 0; byte < layout.ValueBytes; ++byte) {
    number |= static_cast<std::uint32_t>(value[byte]) << (8U * byte);
  }
  return number;
}

// The inverse of ValueAt. Bits above ValueBytes are dropped silently, so LoneDifference checks the
// range before it calls this.
void PutValue(const Layout &layout, std::uint32_t number, std::uint8_t *value) {
  for (std::size_t byte = 0; byte < layout.ValueBytes; ++byte) {
    value[byte] = static_cast<std::uint8_t>(number >> (8U * byte));
  }
}

// The sum may wrap modulo 2^32. That does no harm, since only the difference of two sums is used
// and it wraps in the same way.
std::uint32_t SumOfRow(const Layout &layout, const std::uint8_t *row) {
  std::uint32_t sum = 0;
  for (std::size_t x = 0; x < layout.RowValues; ++x) {
    sum += ValueAt(layout, row + x * layout.ValueBytes);
  }
  return sum;
}

// Words are kept least significant byte first, on every machine.
std::uint32_t Word(const std::vector<std::uint8_t> &words, std::size_t i) {
  std::uint32_t word = 0;
  for (unsigned byte = 0; byte < 4; ++byte) {
    word |= static_cast<std::uint32_t>(words[4 * i + byte]) << (8 * byte);
  }
  return word;
}

// Adds exactly four bytes, so the word of row i starts at byte 4 * i, where Word looks for it.
void AppendWord(std::vector<std::uint8_t> &words, std::uint32_t word) {
  for (unsigned shift = 0; shift < 32; shift += 8) {
    words.push_back(static_cast<std::uint8_t>(word >> shift));
  }
}

// The one point of a row whose change back to got - (difference of the sums)
// gives the row its expected hash, if there is one.
std::optional<std::size_t> LoneDifference(const Layout &layout, const std::uint8_t *row,
                                          std::uint32_t hash, std::uint32_t sumDifference,
                                          std::vector<std::uint8_t> &value) {
  // Candidates are tried in a copy, so the result being examined stays untouched.
  std::vector<std::uint8_t> trial(row, row + layout.RowBytes());
  // Four-byte values get their mask written out because shifting a 32-bit number by 32 is
  // undefined. One-byte values get 0xFF, two-byte values 0xFFFF.
  const std::uint32_t mask =
      layout.ValueBytes == 4 ? 0xFFFFFFFFU : (1U << (8U * layout.ValueBytes)) - 1U;
  for (std::size_t x = 0; x < layout.RowValues; ++x) {
    std::uint8_t *at = trial.data() + x * layout.ValueBytes;
    const std::uint32_t got = ValueAt(layout, at);
    // If only this point differs, the sums differ by exactly its error. Got 3 for an expected 5
    // makes the difference 0xFFFFFFFE, and 3 minus that wraps to 5.
    const std::uint32_t expected = got - sumDifference;
    // A value that does not fit the point's width cannot have been the expected one. Equality
    // means the sums agree, so no single change explains the row and every point is skipped.
    if ((expected & ~mask) != 0 || expected == got) {
      continue;
    }
    PutValue(layout, expected, at);
    // The sum offers one candidate for each point; the hash decides which of them, if any,
    // restores the row.
    if (ShortHash(trial.data(), trial.size()) == hash) {
      value.assign(at, at + layout.ValueBytes);
      return x;
    }
    // Put back before moving on, so that each trial differs from the row in one point only.
    PutValue(layout, got, at);
  }
  return std::nullopt;
}

}  // namespace

RowKeeping Keep(Result result, const std::vector<std::uint8_t> &bytes) {
  const Layout layout = LayoutOf(result);
  // The palette is kept whole; the minimum guards against a layout with fewer rows than KeptRows.
  const std::size_t rows = result == Result::Dac ? layout.Rows : std::min(KeptRows, layout.Rows);
  RowKeeping kept;
  kept.FirstRows.assign(bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(rows * layout.RowBytes()));
  for (std::size_t row = 0; row < layout.Rows; ++row) {
    const std::uint8_t *start = bytes.data() + row * layout.RowBytes();
    AppendWord(kept.RowHashes, ShortHash(start, layout.RowBytes()));
    AppendWord(kept.RowSums, SumOfRow(layout, start));
  }
  return kept;
}

std::string FirstDifference(Result result, const RowKeeping &expected,
                            const std::vector<std::uint8_t> &got) {
  const Layout layout = LayoutOf(result);
  // Sizes are checked before anything else because the loops below index by the layout alone.
  if (got.size() != layout.Rows * layout.RowBytes() ||
      expected.RowHashes.size() != 4 * layout.Rows || expected.RowSums.size() != 4 * layout.Rows) {
    return "the result or its kept values have the wrong size";
  }
  std::size_t first = layout.Rows;
  std::size_t differing = 0;
  for (std::size_t row = 0; row < layout.Rows; ++row) {
    const std::uint8_t *start = got.data() + row * layout.RowBytes();
    // The increment runs only when the hashes differ, so differing counts all such rows while
    // first is set by the earliest alone.
    if (Word(expected.RowHashes, row) != ShortHash(start, layout.RowBytes()) && differing++ == 0) {
      first = row;
    }
  }
  if (differing == 0) {
    return {};
  }
  const std::string rows =
      std::to_string(differing) + " of " + std::to_string(layout.Rows) + " rows differ";
  // Taken from the record itself, not from KeptRows, so the palette, with all its rows kept, needs
  // no special case.
  const std::size_t kept = expected.FirstRows.size() / layout.RowBytes();
  if (first >= kept) {
    const std::uint8_t *row = got.data() + first * layout.RowBytes();
    std::vector<std::uint8_t> value;
    // The difference is got minus expected, in that order, because LoneDifference subtracts it
    // from the value got.
    const std::optional<std::size_t> x =
        LoneDifference(layout, row, Word(expected.RowHashes, first),
                       SumOfRow(layout, row) - Word(expected.RowSums, first), value);
    if (!x) {
      return "the first " + std::to_string(kept) + " rows match; the first to differ is row " +
             std::to_string(first) + ", in more than one point (their expected values are not " +
             "kept); " + rows;
    }
    return "first difference at " + PointText(result, first, *x) + ": expected " +
           ValueText(result, value.data()) + ", got " +
           ValueText(result, row + *x * layout.ValueBytes) + ", the only one in its row; " + rows;
  }
  for (std::size_t x = 0; x < layout.RowValues; ++x) {
    const std::size_t at = first * layout.RowBytes() + x * layout.ValueBytes;
    if (std::memcmp(expected.FirstRows.data() + at, got.data() + at, layout.ValueBytes) != 0) {
      return "first difference at " + PointText(result, first, x) + ": expected " +
             ValueText(result, expected.FirstRows.data() + at) + ", got " +
             ValueText(result, got.data() + at) + "; " + rows;
    }
  }
  // Reached when the kept values equal those got although the row's hash does not match.
  return "row " + std::to_string(first) + " differs only in its hash; " + rows;
}

}  // namespace golden
