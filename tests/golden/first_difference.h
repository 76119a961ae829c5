// Naming the first point where a result differs from the expected one. The
// golden values file does not keep whole results (the hash in the table pins
// them): it keeps every value of the first rows, where a fault that touches
// the whole picture shows first, and for every row a short hash and the sum
// of its values, which name the first differing row further down and, when
// only one of its points differs, that point and its expected value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run_results.h"

namespace golden {

inline constexpr std::size_t KeptRows = 4;

struct RowKeeping {
  std::vector<std::uint8_t> FirstRows;  // the values of the first rows (all rows of the palette)
  std::vector<std::uint8_t> RowHashes;  // four bytes a row
  std::vector<std::uint8_t> RowSums;    // four bytes a row: the values added, modulo 2^32
};

RowKeeping Keep(Result result, const std::vector<std::uint8_t> &bytes);

// In words: where the first difference lies, the value expected there and
// the one got, and how many rows differ. Empty when no row differs.
std::string FirstDifference(Result result, const RowKeeping &expected,
                            const std::vector<std::uint8_t> &got);

}  // namespace golden
