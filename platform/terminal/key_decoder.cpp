#include "key_decoder.h"

#include <array>
#include <cstdint>

namespace pc {

namespace {

constexpr unsigned char Escape = 0x1B;
// Longest escape sequence waited for; anything longer is noise and dropped.
constexpr std::size_t MaximumSequence = 16;

// Scan codes of the US keys that make each printable ASCII character.
constexpr std::array<std::uint8_t, 128> PrintableScans = [] {
  std::array<std::uint8_t, 128> scans{};
  const auto row = [&scans](const char *keys, const char *shifted, std::uint8_t first) {
    for (std::uint8_t i = 0; keys[i] != '\0'; ++i) {
      scans[static_cast<unsigned char>(keys[i])] = static_cast<std::uint8_t>(first + i);
      scans[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
  scans[' '] = 0x39;
  return scans;
}();

constexpr KeyStroke Extended(std::uint8_t scan) { return KeyStroke{0, scan}; }

constexpr std::uint8_t F1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr std::uint8_t F11 = 0x85;
constexpr std::uint8_t F12 = 0x86;
constexpr std::uint8_t Up = 0x48, Down = 0x50, Left = 0x4B, Right = 0x4D;
constexpr std::uint8_t Home = 0x47, End = 0x4F, PageUp = 0x49, PageDown = 0x51;
constexpr std::uint8_t Insert = 0x52, Delete = 0x53;
constexpr std::uint8_t ShiftF3 = 0x56;       // Shift-F1..F10 are 0x54..0x5D
constexpr std::uint8_t KeypadCentre = 0x4C;  // 5 on the keypad, without Num Lock

std::optional<KeyStroke> ControlKey(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return Extended(0x03);  // Ctrl-@ is Ctrl-2
    case 0x08:
    case 0x7F:
      return KeyStroke{8, 0x0E};
    case 0x09:
      return KeyStroke{9, 0x0F};
    case 0x0A:
      return KeyStroke{10, 0x24};  // Ctrl-J
    case 0x0D:
      return KeyStroke{13, 0x1C};
    case 0x1B:
      return KeyStroke{27, 0x01};
    case 0x1C:
      return KeyStroke{0x1C, 0x2B};
    case 0x1D:
      return KeyStroke{0x1D, 0x1B};
    case 0x1E:
      return KeyStroke{0x1E, 0x07};
    case 0x1F:
      return KeyStroke{0x1F, 0x0C};
    default:
      // Ctrl-A .. Ctrl-Z carry the scan code of their letter.
      return KeyStroke{byte, PrintableScans[static_cast<std::size_t>('a' + byte - 1)]};
  }
}

// Alt with a printable key, as an enhanced keyboard BIOS reports it.
KeyStroke AltKey(unsigned char byte) {
  if (byte >= '1' && byte <= '9') {
    return Extended(static_cast<std::uint8_t>(0x78 + (byte - '1')));
  }
  switch (byte) {
    case '0':
      return Extended(0x81);
    case '-':
      return Extended(0x82);
    case '=':
      return Extended(0x83);
    default:
      return Extended(PrintableScans[byte]);
  }
}

std::optional<KeyStroke> TildeKey(unsigned number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(Home);
    case 2:
      return Extended(Insert);
    case 3:
      return Extended(Delete);
    case 4:
    case 8:
      return Extended(End);
    case 5:
      return Extended(PageUp);
    case 6:
      return Extended(PageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Extended(static_cast<std::uint8_t>(F1 + (number - 11)));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Extended(static_cast<std::uint8_t>(F1 + 5 + (number - 17)));
    case 23:
      return Extended(F11);
    case 24:
      return Extended(F12);
    // What the Linux console sends for Shift-F3 .. Shift-F10.
    case 25:
    case 26:
      return Extended(static_cast<std::uint8_t>(ShiftF3 + (number - 25)));
    case 28:
    case 29:
      return Extended(static_cast<std::uint8_t>(ShiftF3 + 2 + (number - 28)));
    case 31:
    case 32:
    case 33:
    case 34:
      return Extended(static_cast<std::uint8_t>(ShiftF3 + 4 + (number - 31)));
    default:
      return UnknownKey;
  }
}

// The key a CSI or SS3 sequence ends in, whatever its modifier parameters.
std::optional<KeyStroke> FinalKey(unsigned char final) {
  switch (final) {
    case 'A':
      return Extended(Up);
    case 'B':
      return Extended(Down);
    case 'C':
      return Extended(Right);
    case 'D':
      return Extended(Left);
    case 'H':
      return Extended(Home);
    case 'F':
      return Extended(End);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Extended(static_cast<std::uint8_t>(F1 + (final - 'P')));
    case 'Z':
      return Extended(0x0F);  // Shift-Tab
    case 'E':                 // keypad 5 in xterm's and rxvt's forms, and the console's
    case 'G':
      return Extended(KeypadCentre);
    default:
      return UnknownKey;
  }
}

bool IsParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// What to report while a sequence is still open: wait when more may come,
// else it was a key of some kind.
std::optional<KeyStroke> Unfinished(std::size_t length, std::size_t &consumed, bool moreMayCome) {
  if (moreMayCome && length < MaximumSequence) {
    consumed = 0;
    return std::nullopt;
  }
  consumed = length;
  return UnknownKey;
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
                                   std::size_t &consumed, bool moreMayCome, bool &statusReply) {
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
      return Extended(static_cast<std::uint8_t>(F1 + (bytes[3] - 'A')));
    }
    return UnknownKey;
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
        return std::nullopt;  // the terminal's answer to a question, no key
      }
      if (byte == 'n') {
        statusReply = true;  // the terminal's answer to a status report request
        return std::nullopt;
      }
      return byte == '~' ? TildeKey(number) : FinalKey(byte);
    }
    // A byte that cannot be in a sequence: the broken start was a key, and
    // the byte starts the next.
    consumed = i;
    return UnknownKey;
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
        return KeyStroke{13, 0x1C};  // keypad Enter
      }
      return FinalKey(byte);
    }
    consumed = i;
    return UnknownKey;
  }
  return Unfinished(length, consumed, moreMayCome);
}

std::optional<KeyStroke> DecodeEscape(const unsigned char *bytes, std::size_t length,
                                      std::size_t &consumed, bool moreMayCome, bool &statusReply) {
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
    return DecodeCsi(bytes, length, consumed, moreMayCome, statusReply);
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
                                   std::size_t &consumed, bool moreMayCome, bool *statusReply) {
  consumed = 0;
  bool reply = false;
  if (statusReply != nullptr) {
    *statusReply = false;
  }
  if (bytes == nullptr || length == 0) {
    return std::nullopt;
  }
  const unsigned char first = bytes[0];
  if (first == Escape) {
    std::optional<KeyStroke> key = DecodeEscape(bytes, length, consumed, moreMayCome, reply);
    if (statusReply != nullptr) {
      *statusReply = reply;
    }
    return key;
  }
  if (first < 0x20 || first == 0x7F) {
    consumed = 1;
    return ControlKey(first);
  }
  if (first < 0x7F) {
    consumed = 1;
    return KeyStroke{first, PrintableScans[first]};
  }
  return DecodeUtf8(bytes, length, consumed, moreMayCome);
}

}  // namespace pc
