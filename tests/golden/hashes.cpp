/*
 * Wraps two XXH3 functions: one prints both 64-bit halves, high half first and padded with zeros,
 * the other keeps the low 32 bits.
 */
#include "hashes.h"

#include <xxhash.h>

#include <cstdio>

namespace golden {

std::string Hash128(const void *data, std::size_t size) {
  const XXH128_hash_t hash = XXH3_128bits(data, size);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

std::uint32_t ShortHash(const void *data, std::size_t size) {
  return static_cast<std::uint32_t>(XXH3_64bits(data, size));
}

}  // namespace golden
