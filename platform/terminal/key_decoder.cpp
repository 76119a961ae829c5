#include "key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pc {

namespace {

constexpr unsigned char Escape = 0x1B;
constexpr unsigned char Bell = 0x07;
// The end of a bracketed paste, after ESC [ 200 ~ (after 0x9B 200 ~: the same
// with 0x9B for ESC [).
constexpr std::string_view PasteEnd = "\x1b[201~";
constexpr std::string_view EightBitPasteEnd =
    "\x9b"
    "201~";
// An X10 mouse report: ESC [ M and three raw bytes.
constexpr std::uint8_t MouseReportBytes = 3;
// C1 controls, as 8-bit bytes (and, after C2, in UTF-8).
constexpr unsigned char Dcs = 0x90;
constexpr unsigned char Sos = 0x98;
constexpr unsigned char Csi = 0x9B;
constexpr unsigned char St = 0x9C;
constexpr unsigned char Osc = 0x9D;
constexpr unsigned char Pm = 0x9E;
constexpr unsigned char Apc = 0x9F;
constexpr unsigned char Ss3 = 0x8F;
// An item this long is decided on as it stands, whatever comes after.
constexpr std::size_t LongestItem = std::size_t{1} << 20;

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

bool IsStringIntroducer(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

// The C1 controls that open a sequence or a string, as 8-bit bytes.
bool IsC1Introducer(unsigned char byte) {
  return byte == Csi || byte == Ss3 || byte == Dcs || byte == Osc || byte == Apc || byte == Pm ||
         byte == Sos;
}

constexpr KeyStroke Unknown{'?', 0};

}  // namespace

DecodedItem KeyDecoder::Done(DecodedItem item) {
  state_ = State::Ground;
  length_ = 0;
  return item;
}

DecodedItem KeyDecoder::Key(KeyStroke key, bool before) {
  DecodedItem item;
  item.What = DecodedItem::Kind::Key;
  item.Key = key;
  item.Before = before;
  return Done(item);
}

DecodedItem KeyDecoder::Answer(DecodedItem::Answer which) {
  DecodedItem item;
  item.What = DecodedItem::Kind::Answer;
  item.Which = which;
  return Done(item);
}

// A C1 control that opens something, written as ESC and a byte, as one 8-bit
// byte or in UTF-8.
DecodedItem KeyDecoder::Introduce(unsigned char c1, Form form) {
  form_ = form;
  introducerLength_ = form == Form::EightBit ? 1 : 2;
  if (c1 == Csi) {
    state_ = State::Csi;
    private_ = false;
    first_ = true;
    numberEnded_ = false;
    plainNumbers_ = true;
    number_ = 0;
    parameters_ = 1;
  } else if (c1 == Ss3) {
    state_ = State::Ss3;
    first_ = true;
  } else {
    state_ = State::String;
    escape_ = false;
    stringUtf8Left_ = 0;
    stringC2_ = false;
  }
  return {};
}

DecodedItem KeyDecoder::Feed(unsigned char byte) {
  ++length_;
  DecodedItem item;
  switch (state_) {
    case State::Ground:
      item = Ground(byte);
      break;
    case State::Escape:
      item = InEscape(byte);
      break;
    case State::Csi:
      item = InCsi(byte);
      break;
    case State::LinuxKey:
      item = Key(byte >= 'A' && byte <= 'E' ? Function(1 + (byte - 'A')) : UnknownKey);
      break;
    case State::X10Mouse:
      item = --mouseLeft_ == 0 ? Answer() : DecodedItem{};
      break;
    case State::Ss3:
      first_ = false;
      if (byte >= '0' && byte <= '9') {
        break;  // a modifier, as some terminals send with F1..F4
      }
      if (IsFinal(byte)) {
        item = Key(byte == 'M' ? Plain(PcKey::KeypadEnter) : *FinalKey(byte));
      } else {
        item = Key(UnknownKey, true);
      }
      break;
    case State::StringStart:
      state_ = State::String;
      escape_ = false;
      stringUtf8Left_ = 0;
      stringC2_ = false;
      item = InString(byte);
      break;
    case State::String:
      item = InString(byte);
      break;
    case State::Paste:
      item = InPaste(byte);
      break;
    case State::Utf8:
      item = InUtf8(byte);
      break;
  }
  if (item.What == DecodedItem::Kind::None && state_ != State::Ground && length_ >= LongestItem) {
    return Flush();  // endless: what it is so far decides
  }
  return item;
}

DecodedItem KeyDecoder::Ground(unsigned char byte) {
  length_ = 1;
  if (byte == Escape) {
    state_ = State::Escape;
    return {};
  }
  if (byte < 0x20 || byte == 0x7F) {
    return Key(*ControlKey(byte));
  }
  if (byte < 0x7F) {
    return Key(KeyTyping[byte]);
  }
  if (IsC1Introducer(byte)) {
    return Introduce(byte, Form::EightBit);
  }
  if (byte == St) {
    return Answer();  // the end of a string cut off before: the terminal's
  }
  // UTF-8, as DecodeKey has always read it.
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Left_ = 1;
    code_ = byte & 0x1FU;
    smallest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Left_ = 2;
    code_ = byte & 0x0FU;
    smallest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Left_ = 3;
    code_ = byte & 0x07U;
    smallest_ = 0x10000;
  } else {
    return Key(Unknown);  // a stray continuation, another C1 control, no lead
  }
  utf8C2_ = byte == 0xC2;
  state_ = State::Utf8;
  return {};
}

DecodedItem KeyDecoder::InEscape(unsigned char byte) {
  if (byte == '[') {
    return Introduce(Csi, Form::Escape);
  }
  if (byte == 'O') {
    return Introduce(Ss3, Form::Escape);
  }
  if (IsStringIntroducer(byte)) {
    state_ = State::StringStart;
    introducer_ = byte;
    form_ = Form::Escape;
    return {};
  }
  if (byte > 0x20 && byte < 0x7F) {
    return Key(AltKey(byte));
  }
  return Key(*ControlKey(Escape), true);  // Esc on its own; the byte is a key of its own
}

DecodedItem KeyDecoder::InCsi(unsigned char byte) {
  const bool first = first_;
  first_ = false;
  if (first && form_ == Form::Escape && byte == '[') {
    state_ = State::LinuxKey;  // the Linux console's F1..F5: ESC [ [ A..E
    return {};
  }
  if (first && byte == 'M') {
    state_ = State::X10Mouse;  // three raw bytes after ESC [ M; no key
    mouseLeft_ = MouseReportBytes;
    return {};
  }
  if (IsParameter(byte)) {
    if (first && byte >= 0x3C) {
      private_ = true;  // < = > ?: the terminal's answer to a question
    }
    if (byte >= '0' && byte <= '9') {
      if (!numberEnded_) {
        number_ = number_ < 1000 ? number_ * 10 + static_cast<unsigned>(byte - '0') : number_;
      }
    } else {
      numberEnded_ = true;
      if (byte == ';') {
        ++parameters_;
      } else {
        plainNumbers_ = false;
      }
    }
    return {};
  }
  if (IsIntermediate(byte)) {
    numberEnded_ = true;
    plainNumbers_ = false;
    return {};
  }
  if (IsFinal(byte)) {
    if (private_ || byte == 'M') {
      return Answer();  // an answer to a question, a mouse report
    }
    if (byte == 'n') {
      return Answer(DecodedItem::Answer::Status);
    }
    if (byte == 'R' && PositionsOwed > 0 && plainNumbers_ && parameters_ == 2) {
      return Answer(DecodedItem::Answer::Position);
    }
    if (byte == '~' && number_ == 200 && plainNumbers_ && parameters_ == 1 &&
        length_ == introducerLength_ + 4U) {
      state_ = State::Paste;
      pasteEndMatched_ = 0;
      return {};
    }
    return Key(byte == '~' ? *TildeKey(number_) : *FinalKey(byte));
  }
  // A byte that cannot be in a sequence. In an answer, it is the answer's,
  // but ESC and another sequence's 8-bit introducer, which start the next;
  // in a key, the broken start was a key of some kind, and the byte starts
  // the next.
  if (private_) {
    if (byte == Escape || IsC1Introducer(byte)) {
      DecodedItem item = Answer();
      item.Before = true;
      return item;
    }
    return {};
  }
  return Key(UnknownKey, true);
}

DecodedItem KeyDecoder::InString(unsigned char byte) {
  if (escape_) {
    if (byte == '\\') {
      return Answer();  // ST
    }
    escape_ = byte == Escape;  // ESC and anything else: the string's own
    stringUtf8Left_ = 0;
    stringC2_ = false;
    return {};
  }
  if (byte == Bell) {
    return Answer();
  }
  if (byte == Escape) {
    escape_ = true;
    return {};
  }
  // ST as an 8-bit byte, unless it continues a UTF-8 character; and as a C1
  // control in UTF-8.
  const bool continuation = (byte & 0xC0U) == 0x80U && stringUtf8Left_ > 0;
  if (byte == St && (!continuation || stringC2_)) {
    return Answer();
  }
  if (continuation) {
    --stringUtf8Left_;
    stringC2_ = false;
  } else {
    stringUtf8Left_ = byte >= 0xC2 && byte <= 0xDF   ? 1
                      : byte >= 0xE0 && byte <= 0xEF ? 2
                      : byte >= 0xF0 && byte <= 0xF4 ? 3
                                                     : 0;
    stringC2_ = byte == 0xC2;
  }
  return {};  // CAN, SUB, controls, text: all the string's
}

DecodedItem KeyDecoder::InPaste(unsigned char byte) {
  const std::string_view end = form_ == Form::EightBit ? EightBitPasteEnd : PasteEnd;
  if (byte == static_cast<unsigned char>(end[pasteEndMatched_])) {
    if (++pasteEndMatched_ == end.size()) {
      return Key(UnknownKey);
    }
    return {};
  }
  pasteEndMatched_ = byte == static_cast<unsigned char>(end[0]) ? 1 : 0;
  return {};
}

DecodedItem KeyDecoder::InUtf8(unsigned char byte) {
  if ((byte & 0xC0U) != 0x80U) {
    return Key(Unknown, true);  // the byte that broke it starts the next key
  }
  code_ = (code_ << 6) | (byte & 0x3FU);
  if (--utf8Left_ > 0) {
    return {};
  }
  if (utf8C2_ && code_ <= 0x9F) {
    // A C1 control written in UTF-8.
    const auto c1 = static_cast<unsigned char>(code_);
    if (IsC1Introducer(c1)) {
      return Introduce(c1, Form::Utf8);
    }
    return c1 == St ? Answer() : Key(Unknown);
  }
  if (code_ < smallest_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) {
    return Key(Unknown);
  }
  if (code_ <= 0xFF) {
    return Key(KeyStroke{static_cast<std::uint8_t>(code_), 0});
  }
  return Key(Unknown);
}

DecodedItem KeyDecoder::Flush() {
  switch (state_) {
    case State::Ground:
      return {};
    case State::Escape:
      return Key(*ControlKey(Escape));
    case State::Csi:
      if (first_ && form_ == Form::Escape) {
        return Key(AltKey('['));
      }
      return private_ ? Answer() : Key(UnknownKey);
    case State::Ss3:
      if (first_ && form_ == Form::Escape) {
        return Key(AltKey('O'));
      }
      return Key(UnknownKey);
    case State::StringStart:
      return Key(AltKey(introducer_));
    case State::X10Mouse:
    case State::String:
      return Answer();  // cut off: the terminal's all the same
    case State::LinuxKey:
    case State::Paste:
      return Key(UnknownKey);
    case State::Utf8:
      return Key(Unknown);
  }
  return {};
}

std::optional<KeyStroke> DecodeKey(const unsigned char *bytes, std::size_t length,
                                   std::size_t &consumed, bool moreMayCome, bool *statusReply) {
  consumed = 0;
  if (statusReply != nullptr) {
    *statusReply = false;
  }
  if (bytes == nullptr || length == 0) {
    return std::nullopt;
  }
  KeyDecoder decoder;
  DecodedItem item;
  for (std::size_t i = 0; i < length; ++i) {
    item = decoder.Feed(bytes[i]);
    if (item.What != DecodedItem::Kind::None) {
      consumed = item.Before ? i : i + 1;
      break;
    }
  }
  if (item.What == DecodedItem::Kind::None) {
    if (moreMayCome) {
      return std::nullopt;
    }
    item = decoder.Flush();
    consumed = length;
  }
  if (statusReply != nullptr) {
    *statusReply =
        item.What == DecodedItem::Kind::Answer && item.Which == DecodedItem::Answer::Status;
  }
  if (item.What == DecodedItem::Kind::Key) {
    return item.Key;
  }
  return std::nullopt;
}

SequenceTail::SequenceTail(const unsigned char *bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    last_ = decoder_.Feed(bytes[i]);
  }
}

SequenceTail::Step SequenceTail::Feed(unsigned char byte) {
  last_ = decoder_.Feed(byte);
  if (last_.What == DecodedItem::Kind::None) {
    return Step::More;
  }
  return last_.Before ? Step::EndedBefore : Step::Ended;
}

std::optional<KeyStroke> SequenceTail::Key() const {
  DecodedItem item = last_;
  if (item.What == DecodedItem::Kind::None) {
    KeyDecoder rest = decoder_;
    item = rest.Flush();  // cut off: as it stands
  }
  if (item.What == DecodedItem::Kind::Key) {
    return item.Key;
  }
  return std::nullopt;
}

}  // namespace pc
