// An image as a PNG file (8-bit RGB), for the pixel protocols that take one:
// kitty's (f=100) and iTerm2's. Each row is filtered by the one above it, so
// that the rows a whole-multiple enlargement repeats cost almost nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class PngEncoder {
 public:
  // The PNG of width x height pixels (0xRRGGBB, pitch pixels a row); empty
  // when zlib has no memory for it.
  const std::string &Encode(const std::uint32_t *pixels, int width, int height, int pitch);

 private:
  std::vector<std::uint8_t> rows_;  // filtered rows, each with its filter byte
  std::vector<std::uint8_t> packed_;
  std::string png_;
};

}  // namespace pc
