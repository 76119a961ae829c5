/*
 * Packs pixels into a complete PNG held in memory: rows are filtered, deflated by zlib as one
 * stream, then wrapped in the signature and three chunks. The buffers belong to the encoder and
 * are reused, so the returned string holds only until the next Encode, and one encoder can't serve
 * two images at once.
 */
#include "png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string_view>

namespace pc {

namespace {

constexpr std::string_view Signature = "\x89PNG\r\n\x1a\n";
constexpr std::uint8_t FilterUp = 2;
// Fast: a paced picture sends what changed ten times a second.
constexpr int Level = 3;

void AppendBigEndian(std::string &out, std::uint32_t value) {
  for (const unsigned shift : {24U, 16U, 8U, 0U}) {
    out += static_cast<char>((value >> shift) & 0xFFU);
  }
}

void AppendChunk(std::string &out, std::string_view type, const std::uint8_t *data,
                 std::size_t size) {
  AppendBigEndian(out, static_cast<std::uint32_t>(size));
  // The length above counts the data alone, while the checksum covers type and data, so its start
  // is noted after the length. It is an offset because appending may move the string's buffer.
  const std::size_t start = out.size();
  out += type;
  out.append(reinterpret_cast<const char *>(data), size);
  const auto *checked = reinterpret_cast<const Bytef *>(out.data() + start);
  AppendBigEndian(
      out, static_cast<std::uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - start))));
}

}  // namespace

const std::string &PngEncoder::Encode(const std::uint32_t *pixels, int width, int height,
                                      int pitch) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
  rows_.resize(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t *row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint32_t *above = y > 0 ? row - pitch : nullptr;
    std::uint8_t *out = rows_.data() + static_cast<std::size_t>(y) * rowBytes;
    *out++ = FilterUp;  // the first row's "above" is zero: as no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = row[x];
      const std::uint32_t up = above != nullptr ? above[x] : 0;
      // Differences wrap modulo 256, as the decoder's addition does: 0x08 under 0x10 is stored as
      // 0xF8.
      for (const unsigned shift : {16U, 8U, 0U}) {
        *out++ = static_cast<std::uint8_t>(((colour >> shift) - (up >> shift)) & 0xFFU);
      }
    }
  }
  // compressBound gives the worst case, so the output always fits. compress2 then lowers
  // packedSize to the real length, which is what IDAT must use, as packed_ keeps its larger size.
  uLongf packedSize = compressBound(static_cast<uLong>(rows_.size()));
  packed_.resize(packedSize);
  if (compress2(packed_.data(), &packedSize, rows_.data(), static_cast<uLong>(rows_.size()),
                Level) != Z_OK) {
    // Without this the caller would get the previous image again.
    png_.clear();
    return png_;
  }

  png_.assign(Signature);
  std::array<std::uint8_t, 13> header{};
  // Both numbers go in highest byte first: a width of 640 becomes 00 00 02 80.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto shift = static_cast<unsigned>(24 - 8 * i);
    header[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(width) >> shift) & 0xFFU);
    header[4 + i] =
        static_cast<std::uint8_t>((static_cast<std::uint32_t>(height) >> shift) & 0xFFU);
  }
  header[8] = 8;  // bits per sample
  header[9] = 2;  // RGB; compression, filter method and interlace 0
  AppendChunk(png_, "IHDR", header.data(), header.size());
  AppendChunk(png_, "IDAT", packed_.data(), packedSize);
  AppendChunk(png_, "IEND", nullptr, 0);
  return png_;
}

}  // namespace pc
