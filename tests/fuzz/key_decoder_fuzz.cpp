// libFuzzer target for the terminal's key decoder: whatever bytes arrive, it
// gives only real keystrokes, consumes no more than it was given, always makes
// progress when told no more bytes will come, and never reads past its input
// (the input sits in a buffer of exactly its size, under AddressSanitizer);
// the tail of a long sequence takes any bytes and gives no Ctrl-Break code.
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
      // As if the caller kept no more of it: the rest goes through a tail,
      // which never gives the Ctrl-Break code either.
      if (length - position >= 2 && bytes[position] == 0x1B) {
        pc::SequenceTail tail(bytes.get() + position, length - position);
        for (std::size_t i = 0; i < length && tail.Feed(bytes[i]) == pc::SequenceTail::Step::More;
             ++i) {
        }
        const auto key = tail.Key();
        if (key && key->Character == 0 && key->Scan == 0) {
          std::abort();
        }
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
