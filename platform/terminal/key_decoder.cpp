#include "key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pc {

namespace {

constexpr unsigned char Escape = 0x1B;
constexpr unsigned char Bell = 0x07;
constexpr unsigned char Cancel = 0x18;
constexpr unsigned char Substitute = 0x1A;
// A bracketed paste: its start and its end.
constexpr std::string_view PasteStart = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";
// An X10 mouse report: ESC [ M and three bytes.
constexpr std::size_t MouseReportLength = 6;

constexpr KeyStroke Plain(PcKey key) { return CodesOf(key).Plain; }
constexpr KeyStroke Function(int number) { return Plain(KeyAfter(PcKey::F1, number - 1)); }
constexpr KeyStroke ShiftedFunction(int number) {
  return CodesOf(KeyAfter(PcKey::F1, number - 1)).Shifted;
}
// 5 on the keypad without Num Lock, as an enhanced keyboard's BIOS gives it.
constexpr KeyStroke KeypadCentre{0, 0x4C};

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
    // What the Linux console sends for Shift-F3 .. Shift-F10.
    case 25:
    case 26:
      return ShiftedFunction(static_cast<int>(number) - 22);
    case 28:
    case 29:
      return ShiftedFunction(static_cast<int>(number) - 23);
    case 31:
    case 32:
    case 33:
    case 34:
      return ShiftedFunction(static_cast<int>(number) - 24);
    default:
      return UnknownKey;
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
    case 'E':  // keypad 5 in xterm's and rxvt's forms, and the console's
    case 'G':
      return KeypadCentre;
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
  if (moreMayCome) {
    consumed = 0;
    return std::nullopt;
  }
  consumed = length;
  return UnknownKey;
}

// The first place where what starts at bytes[from] is a whole or a cut-off
// copy of text: its offset, or length when there is none.
std::size_t Find(const unsigned char *bytes, std::size_t length, std::size_t from,
                 std::string_view text, bool &whole) {
  for (std::size_t i = from; i < length; ++i) {
    std::size_t matched = 0;
    while (matched < text.size() && i + matched < length &&
           bytes[i + matched] == static_cast<unsigned char>(text[matched])) {
      ++matched;
    }
    if (matched == text.size() || i + matched == length) {
      whole = matched == text.size();
      return i;
    }
  }
  whole = false;
  return length;
}

// bytes[0, 6) is the start of a bracketed paste: the whole paste, to its
// end, is one keystroke.
std::optional<KeyStroke> DecodePaste(const unsigned char *bytes, std::size_t length,
                                     std::size_t &consumed, bool moreMayCome) {
  bool whole = false;
  const std::size_t end = Find(bytes, length, PasteStart.size(), PasteEnd, whole);
  if (whole) {
    consumed = end + PasteEnd.size();
    return UnknownKey;
  }
  return Unfinished(length, consumed, moreMayCome);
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
      return Function(1 + (bytes[3] - 'A'));
    }
    return UnknownKey;
  }
  // An X10 mouse report: three raw bytes after ESC [ M; no key.
  if (bytes[2] == 'M') {
    if (length < MouseReportLength && moreMayCome) {
      consumed = 0;
      return std::nullopt;
    }
    consumed = std::min(length, MouseReportLength);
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
      if (privateParameters || byte == 'M') {
        return std::nullopt;  // the terminal's answer to a question, a mouse report: no key
      }
      if (byte == 'n') {
        statusReply = true;  // the terminal's answer to a status report request
        return std::nullopt;
      }
      if (byte == '~' && consumed == PasteStart.size() && number == 200) {
        return DecodePaste(bytes, length, consumed, moreMayCome);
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
        return Plain(PcKey::KeypadEnter);
      }
      return FinalKey(byte);
    }
    consumed = i;
    return UnknownKey;
  }
  return Unfinished(length, consumed, moreMayCome);
}

bool IsStringIntroducer(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// bytes[0, 2) opens a control string (OSC, DCS, APC, PM, SOS): what a
// terminal answers with, no key. It ends with ST (ESC \), BEL, or CAN or SUB
// (which cancel it); an ESC with anything else ends it before the ESC.
std::optional<KeyStroke> DecodeString(const unsigned char *bytes, std::size_t length,
                                      std::size_t &consumed, bool moreMayCome) {
  if (length == 2) {
    return LoneIntroducer(bytes[1], consumed, moreMayCome);
  }
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == Bell || byte == Cancel || byte == Substitute) {
      consumed = i + 1;
      return std::nullopt;
    }
    if (byte == Escape) {
      if (i + 1 == length) {
        break;  // ST, or what follows, is still to come
      }
      consumed = bytes[i + 1] == '\\' ? i + 2 : i;
      return std::nullopt;
    }
  }
  if (moreMayCome) {
    consumed = 0;
    return std::nullopt;
  }
  consumed = length;
  return std::nullopt;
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
  if (IsStringIntroducer(next)) {
    return DecodeString(bytes, length, consumed, moreMayCome);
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
    return KeyTyping[first];
  }
  return DecodeUtf8(bytes, length, consumed, moreMayCome);
}

SequenceTail::SequenceTail(const unsigned char *bytes, std::size_t length) {
  if (length >= 2 && IsStringIntroducer(bytes[1])) {
    kind_ = Kind::String;
    escape_ = bytes[length - 1] == Escape;
    return;
  }
  const std::string_view start(reinterpret_cast<const char *>(bytes), length);
  if (start.substr(0, PasteStart.size()) == PasteStart) {
    kind_ = Kind::Paste;
    // How much of the end the kept bytes end with.
    for (std::size_t matched = std::min(PasteEnd.size() - 1, length - PasteStart.size());
         matched > 0; --matched) {
      if (start.substr(length - matched) == PasteEnd.substr(0, matched)) {
        pasteEndMatched_ = matched;
        break;
      }
    }
    return;
  }
  noKey_ = length >= 3 && bytes[2] >= 0x3C && bytes[2] <= 0x3F;
}

SequenceTail::Step SequenceTail::Feed(unsigned char byte) {
  switch (kind_) {
    case Kind::String:
      if (byte == Bell || byte == Cancel || byte == Substitute || (escape_ && byte == '\\')) {
        return Step::Ended;
      }
      if (escape_) {
        return Step::EndedBefore;  // ESC and something else: the ESC started it
      }
      escape_ = byte == Escape;
      return Step::More;
    case Kind::Paste:
      if (byte == static_cast<unsigned char>(PasteEnd[pasteEndMatched_])) {
        return ++pasteEndMatched_ == PasteEnd.size() ? Step::Ended : Step::More;
      }
      pasteEndMatched_ = byte == Escape ? 1 : 0;
      return Step::More;
    case Kind::Control:
      break;
  }
  if (IsParameter(byte) || IsIntermediate(byte)) {
    return Step::More;
  }
  if (IsFinal(byte)) {
    final_ = byte;
    return Step::Ended;
  }
  return Step::EndedBefore;
}

std::optional<KeyStroke> SequenceTail::Key() const {
  if (kind_ == Kind::String || noKey_ || final_ == 'M' || final_ == 'n') {
    return std::nullopt;
  }
  return UnknownKey;
}

}  // namespace pc
