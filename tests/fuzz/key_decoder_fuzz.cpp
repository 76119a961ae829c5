// libFuzzer target for the terminal's key decoder: whatever bytes arrive, it
// gives only real keystrokes, consumes no more than it was given, always makes
// progress when told no more bytes will come, and never reads past its input
// (the input sits in a buffer of exactly its size, under AddressSanitizer).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses, bit by bit, whether more bytes may follow each read.
  const std::uint8_t choices = data[0];
  const std::size_t length = size - 1;
  const auto bytes = std::make_unique<unsigned char[]>(length == 0 ? 1 : length);
  std::memcpy(bytes.get(), data + 1, length);

  std::size_t position = 0;
  unsigned step = 0;
  while (position < length) {
    const bool moreMayCome = ((choices >> (step++ % 8)) & 1U) != 0;
    std::size_t consumed = 0;
    const auto key =
        pc::DecodeKey(bytes.get() + position, length - position, consumed, moreMayCome);
    if (consumed > length - position) {
      std::abort();  // consumed more than it was given
    }
    if (key && (consumed == 0 || (key->Character == 0 && key->Scan == 0))) {
      std::abort();  // a keystroke from nothing, or the Ctrl-Break code
    }
    if (consumed == 0) {
      if (!moreMayCome) {
        std::abort();  // no progress although nothing more will come
      }
      // Wait for more: here nothing more comes, so decide on what is there.
      const auto last = pc::DecodeKey(bytes.get() + position, length - position, consumed, false);
      if (consumed == 0 || consumed > length - position ||
          (last && last->Character == 0 && last->Scan == 0)) {
        std::abort();
      }
    }
    position += consumed;
  }
  return 0;
}
