// Hashes of blocks of bytes (XXH3): a strong 128-bit one, as 32 hexadecimal
// digits, for the golden table, and a short one that only helps find a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

std::string Hash128(const void *data, std::size_t size);
inline std::string Hash128(const std::vector<std::uint8_t> &bytes) {
  return Hash128(bytes.data(), bytes.size());
}
std::uint32_t ShortHash(const void *data, std::size_t size);

}  // namespace golden
