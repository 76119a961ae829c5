/*
 * Appends to out four digits for each three bytes, then pads a remainder of one or two bytes to a
 * full group of four.
 */
#include "base64.h"

namespace pc {

void AppendBase64(std::string &out, std::string_view bytes) {
  constexpr std::string_view Digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = byte(i) << 16U | byte(i + 1) << 8U | byte(i + 2);
    for (const unsigned shift : {18U, 12U, 6U, 0U}) {
      out += Digits[(group >> shift) & 63U];
    }
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // Missing bytes count as zero bits: a lone "M" (0x4D) gives digits 19 and 16, so "TQ==".
    const unsigned group = byte(i) << 16U | (left > 1 ? byte(i + 1) << 8U : 0U);
    out += Digits[(group >> 18U) & 63U];
    out += Digits[(group >> 12U) & 63U];
    out += left > 1 ? Digits[(group >> 6U) & 63U] : '=';
    out += '=';
  }
}

}  // namespace pc
