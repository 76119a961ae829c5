#include "key_decoder.h"

#include <cstdint>

namespace pc {

namespace {

constexpr unsigned char Escape = 0x1B;
// Longest escape sequence waited for; anything longer is noise and dropped.
constexpr std::size_t MaximumSequence = 16;

constexpr KeyStroke Plain(PcKey key) { return CodesOf(key).Plain; }
constexpr KeyStroke Function(int number) { return Plain(KeyAfter(PcKey::F1, number - 1)); }

std::optional<KeyStroke> ControlKey(unsigned char byte) {
  if (byte == 0x7F) {
    return Plain(PcKey::Backspace);  // what terminals send for it
  }
  // Backspace, Tab, Enter and Esc for their own codes, else Ctrl with the key
  // (Ctrl-J for a line feed, Ctrl-2 for NUL).
  return KeyTyping[byte];
}

// Alt with a printable key, as an enhanced keyboard BIOS reports it.
KeyStroke AltKey(unsigned char byte) { return AltTyping[byte]; }

std::optional<KeyStroke> TildeKey(unsigned number) {
  switch (number) {
    case 1:
    case 7:
      return Plain(PcKey::Home);
    case 2:
      return Plain(PcKey::Insert);
    case 3:
      return Plain(PcKey::Delete);
    case 4:
    case 8:
      return Plain(PcKey::End);
    case 5:
      return Plain(PcKey::PageUp);
    case 6:
      return Plain(PcKey::PageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Function(static_cast<int>(number) - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Function(static_cast<int>(number) - 11);
    case 23:
    case 24:
      return Function(static_cast<int>(number) - 12);
    default:
      return std::nullopt;
  }
}

// The key a CSI or SS3 sequence ends in, whatever its modifier parameters.
std::optional<KeyStroke> FinalKey(unsigned char final) {
  switch (final) {
    case 'A':
      return Plain(PcKey::Up);
    case 'B':
      return Plain(PcKey::Down);
    case 'C':
      return Plain(PcKey::Right);
    case 'D':
      return Plain(PcKey::Left);
    case 'H':
      return Plain(PcKey::Home);
    case 'F':
      return Plain(PcKey::End);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Function(1 + (final - 'P'));
    case 'Z':
      return CodesOf(PcKey::Tab).Shifted;
    default:
      return std::nullopt;
  }
}

bool IsParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// What to report while a sequence is still open: wait when more may come,
// else drop what there is.
std::optional<KeyStroke> Unfinished(std::size_t length, std::size_t &consumed, bool moreMayCome) {
  consumed = (moreMayCome && length < MaximumSequence) ? 0 : length;
  return std::nullopt;
}

// ESC and an introducer with nothing after it yet: wait when more may come,
// else it was Alt with that key.
std::optional<KeyStroke> LoneIntroducer(unsigned char introducer, std::size_t &consumed,
                                        bool moreMayCome) {
  if (moreMayCome) {
    consumed = 0;
    return std::nullopt;
  }
  consumed = 2;
  return AltKey(introducer);
}

// bytes[0, 2) is ESC [.
std::optional<KeyStroke> DecodeCsi(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome) {
  if (length == 2) {
    return LoneIntroducer('[', consumed, moreMayCome);
  }
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (bytes[2] == '[') {
    if (length == 3) {
      return Unfinished(length, consumed, moreMayCome);
    }
    consumed = 4;
    if (bytes[3] >= 'A' && bytes[3] <= 'E') {
      return Function(1 + (bytes[3] - 'A'));
    }
    return std::nullopt;
  }
  const bool privateParameters = bytes[2] >= 0x3C && bytes[2] <= 0x3F;  // < = > ?
  unsigned number = 0;
  bool numberEnded = false;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (IsParameter(byte)) {
      if (byte >= '0' && byte <= '9' && !numberEnded) {
        number = number < 1000 ? number * 10 + static_cast<unsigned>(byte - '0') : number;
      } else {
        numberEnded = true;
      }
      continue;
    }
    if (IsIntermediate(byte)) {
      numberEnded = true;
      continue;
    }
    if (IsFinal(byte)) {
      consumed = i + 1;
      if (privateParameters) {
        return std::nullopt;
      }
      return byte == '~' ? TildeKey(number) : FinalKey(byte);
    }
    // A byte that cannot be in a sequence: drop the broken start, keep the byte.
    consumed = i;
    return std::nullopt;
  }
  return Unfinished(length, consumed, moreMayCome);
}

// bytes[0, 2) is ESC O.
std::optional<KeyStroke> DecodeSs3(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome) {
  if (length == 2) {
    return LoneIntroducer('O', consumed, moreMayCome);
  }
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      continue;  // a modifier, as some terminals send with F1..F4
    }
    if (IsFinal(byte)) {
      consumed = i + 1;
      if (byte == 'M') {
        return Plain(PcKey::KeypadEnter);
      }
      return FinalKey(byte);
    }
    consumed = i;
    return std::nullopt;
  }
  return Unfinished(length, consumed, moreMayCome);
}

std::optional<KeyStroke> DecodeEscape(const unsigned char *bytes, std::size_t length,
                                      std::size_t &consumed, bool moreMayCome) {
  if (length == 1) {
    if (moreMayCome) {
      consumed = 0;
      return std::nullopt;
    }
    consumed = 1;
    return ControlKey(Escape);
  }
  const unsigned char next = bytes[1];
  if (next == '[') {
    return DecodeCsi(bytes, length, consumed, moreMayCome);
  }
  if (next == 'O') {
    return DecodeSs3(bytes, length, consumed, moreMayCome);
  }
  if (next > 0x20 && next < 0x7F) {
    consumed = 2;
    return AltKey(next);
  }
  consumed = 1;  // Esc on its own; the next byte is a key of its own
  return ControlKey(Escape);
}

constexpr KeyStroke Unknown{'?', 0};

std::optional<KeyStroke> DecodeUtf8(const unsigned char *bytes, std::size_t length,
                                    std::size_t &consumed, bool moreMayCome) {
  const unsigned char lead = bytes[0];
  std::size_t size = 0;
  std::uint32_t code = 0;
  std::uint32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code = lead & 0x1FU;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code = lead & 0x0FU;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code = lead & 0x07U;
    smallest = 0x10000;
  } else {
    consumed = 1;
    return Unknown;
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (i >= length) {
      if (moreMayCome) {
        consumed = 0;
        return std::nullopt;
      }
      consumed = length;
      return Unknown;
    }
    if ((bytes[i] & 0xC0U) != 0x80U) {
      consumed = i;  // the byte that broke it starts the next key
      return Unknown;
    }
    code = (code << 6) | (bytes[i] & 0x3FU);
  }
  consumed = size;
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return Unknown;
  }
  if (code <= 0xFF) {
    return KeyStroke{static_cast<std::uint8_t>(code), 0};
  }
  return Unknown;
}

}  // namespace

std::optional<KeyStroke> DecodeKey(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome) {
  consumed = 0;
  if (bytes == nullptr || length == 0) {
    return std::nullopt;
  }
  const unsigned char first = bytes[0];
  if (first == Escape) {
    return DecodeEscape(bytes, length, consumed, moreMayCome);
  }
  if (first < 0x20 || first == 0x7F) {
    consumed = 1;
    return ControlKey(first);
  }
  if (first < 0x7F) {
    consumed = 1;
    return KeyTyping[first];
  }
  return DecodeUtf8(bytes, length, consumed, moreMayCome);
}

}  // namespace pc
