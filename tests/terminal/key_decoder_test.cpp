/*
 * Runs a table of byte strings through DecodeKey and checks the key, the number of bytes taken and
 * whether the decoder waits for more. Three tests share the table: one decodes each row at once,
 * one cuts it at every length, one lets it grow byte by byte, so a new row is tried in each way
 * that suits it. DecodeKey gets the whole input on every call, while KeyDecoder and SequenceTail
 * remember what they were fed and so are made anew for each run. Keys are compared as text through
 * Show, which makes a failure readable.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using pc::DecodeKey;
using pc::KeyStroke;

// MoreMayCome is handed to DecodeKey and says whether the input may still grow. Consumed 0 means
// that the decoder waits. No key with bytes consumed means that they were dropped, as a terminal's
// answer is. Where Consumed is less than the length of Bytes, the remainder must be left for the
// next call: "broken by ascii" takes the lead byte 0xC3 and leaves the letter after it.
struct Case {
  const char *Name;
  std::string Bytes;
  bool MoreMayCome;
  std::size_t Consumed;
  std::optional<KeyStroke> Key;
};

// Takes ints so that the table can mix character literals and numbers without casts. Both values
// are cut to a byte, so they have to lie in 0 to 255.
KeyStroke K(int character, int scan) {
  return KeyStroke{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// No key gives "none", which keeps it apart from a key of two zeros, "{0,0x00}".
std::string Show(const std::optional<KeyStroke> &key) {
  if (!key) {
    return "none";
  }
  // The longest text is "{255,0xFF}", ten characters and the terminator, so 16 bytes are enough.
  char text[16];
  std::snprintf(text, sizeof text, "{%d,0x%02X}", key->Character, key->Scan);
  return text;
}

const std::vector<Case> &Cases() {
  // A hex escape in a literal swallows every hex digit that follows, so "\x1b" before "cd" is
  // written as two adjacent literals; joined, they would be read as one escape. A zero byte needs
  // the std::string(1, '\0') form, because a string made from a plain literal stops at the first
  // zero.
  static const std::vector<Case> cases = {
      // Printable keys carry the scan code of their US key, shifted or not.
      {"letter", "a", true, 1, K('a', 0x1E)},
      {"capital", "A", true, 1, K('A', 0x1E)},
      {"digit", "7", true, 1, K('7', 0x08)},
      {"shifted digit", "!", true, 1, K('!', 0x02)},
      {"space", " ", true, 1, K(' ', 0x39)},
      {"slash", "/", true, 1, K('/', 0x35)},
      {"question mark", "?", true, 1, K('?', 0x35)},
      {"backslash", "\\", true, 1, K('\\', 0x2B)},
      {"tilde", "~", true, 1, K('~', 0x29)},
      {"only the first of several", "abc", true, 1, K('a', 0x1E)},
      // Controls.
      {"enter", "\r", true, 1, K(13, 0x1C)},
      {"line feed", "\n", true, 1, K(10, 0x24)},
      {"tab", "\t", true, 1, K(9, 0x0F)},
      {"backspace 127", "\x7f", true, 1, K(8, 0x0E)},
      {"backspace 8", "\b", true, 1, K(8, 0x0E)},
      {"ctrl-a", "\x01", true, 1, K(1, 0x1E)},
      {"ctrl-z", "\x1a", true, 1, K(26, 0x2C)},
      {"ctrl-c as a byte", "\x03", true, 1, K(3, 0x2E)},
      {"ctrl-@", std::string(1, '\0'), true, 1, K(0, 0x03)},
      {"ctrl-]", "\x1d", true, 1, K(0x1D, 0x1B)},
      // Esc alone is decided only when nothing more may come.
      {"esc waits", "\x1b", true, 0, std::nullopt},
      {"lone esc", "\x1b", false, 1, K(27, 0x01)},
      {"esc esc", "\x1b\x1b", true, 1, K(27, 0x01)},
      {"esc then space", "\x1b ", true, 1, K(27, 0x01)},
      {"alt-x", "\x1bx", true, 2, K(0, 0x2D)},
      {"alt-1", "\x1b\x31", true, 2, K(0, 0x78)},
      {"alt-0", "\x1b\x30", true, 2, K(0, 0x81)},
      {"alt-! is alt with the 1 key", "\x1b!", true, 2, K(0, 0x78)},
      {"alt-;", "\x1b;", true, 2, K(0, 0x27)},
      {"alt-[ alone", "\x1b[", false, 2, K(0, 0x1A)},
      {"csi waits", "\x1b[", true, 0, std::nullopt},
      // Cursor and editing keys.
      {"up", "\x1b[A", true, 3, K(0, 0x48)},
      {"down", "\x1b[B", true, 3, K(0, 0x50)},
      {"right", "\x1b[C", true, 3, K(0, 0x4D)},
      {"left", "\x1b[D", true, 3, K(0, 0x4B)},
      {"left then more", "\x1b[Dxyz", true, 3, K(0, 0x4B)},
      {"application up", "\x1bOA", true, 3, K(0, 0x48)},
      {"home", "\x1b[H", true, 3, K(0, 0x47)},
      {"end", "\x1b[F", true, 3, K(0, 0x4F)},
      {"home tilde", "\x1b[1~", true, 4, K(0, 0x47)},
      {"insert", "\x1b[2~", true, 4, K(0, 0x52)},
      {"delete", "\x1b[3~", true, 4, K(0, 0x53)},
      {"end tilde", "\x1b[4~", true, 4, K(0, 0x4F)},
      {"page up", "\x1b[5~", true, 4, K(0, 0x49)},
      {"page down", "\x1b[6~", true, 4, K(0, 0x51)},
      {"rxvt home", "\x1b[7~", true, 4, K(0, 0x47)},
      {"ctrl-up, modifier ignored", "\x1b[1;5A", true, 6, K(0, 0x48)},
      {"shift-tab", "\x1b[Z", true, 3, K(0, 0x0F)},
      {"keypad enter", "\x1bOM", true, 3, K(13, 0x1C)},
      // Function keys, in the forms terminals send them.
      {"f1", "\x1bOP", true, 3, K(0, 0x3B)},
      {"f2", "\x1bOQ", true, 3, K(0, 0x3C)},
      {"f4", "\x1bOS", true, 3, K(0, 0x3E)},
      {"f1 csi", "\x1b[P", true, 3, K(0, 0x3B)},
      {"shift-f1", "\x1b[1;2P", true, 6, K(0, 0x3B)},
      {"f1 tilde", "\x1b[11~", true, 5, K(0, 0x3B)},
      {"f5", "\x1b[15~", true, 5, K(0, 0x3F)},
      {"f6", "\x1b[17~", true, 5, K(0, 0x40)},
      {"f10", "\x1b[21~", true, 5, K(0, 0x44)},
      {"f11", "\x1b[23~", true, 5, K(0, 0x85)},
      {"f12", "\x1b[24~", true, 5, K(0, 0x86)},
      {"f12 with modifier", "\x1b[24;5~", true, 7, K(0, 0x86)},
      {"linux f1", "\x1b[[A", true, 4, K(0, 0x3B)},
      {"linux f5", "\x1b[[E", true, 4, K(0, 0x3F)},
      {"f1 waits after ss3", "\x1bO", true, 0, std::nullopt},
      {"f5 waits for its tilde", "\x1b[15", true, 0, std::nullopt},
      // The console's Shift-F3..F10 and keypad 5.
      {"console shift-f3", "\x1b[25~", true, 5, K(0, 0x56)},
      {"console shift-f5", "\x1b[28~", true, 5, K(0, 0x58)},
      {"console shift-f10", "\x1b[34~", true, 5, K(0, 0x5D)},
      {"keypad 5", "\x1b[E", true, 3, K(0, 0x4C)},
      {"console keypad 5", "\x1b[G", true, 3, K(0, 0x4C)},
      {"application keypad 5", "\x1bOE", true, 3, K(0, 0x4C)},
      // Any other sequence is a key all the same: every key ends the wait.
      {"unknown tilde", "\x1b[99~", true, 5, K(0, 0xFF)},
      {"unknown final", "\x1b[2q", true, 4, K(0, 0xFF)},
      {"unknown after ss3", "\x1bOz", true, 3, K(0, 0xFF)},
      // A bracketed paste is one keystroke, taken whole.
      {"paste waits for its end", "\x1b[200~ab", true, 0, std::nullopt},
      {"paste", "\x1b[200~ab\x1b[201~x", true, 14, K(0, 0xFF)},
      {"paste with a sequence in it", "\x1b[200~\x1b[A\x1b[201~", true, 15, K(0, 0xFF)},
      {"paste cut off", "\x1b[200~ab\x1b[20", false, 12, K(0, 0xFF)},
      {"linux unknown", "\x1b[[Z", true, 4, K(0, 0xFF)},
      {"cut off sequence", "\x1b[15", false, 4, K(0, 0xFF)},
      {"broken by a control", "\x1b[1\x03", true, 3, K(0, 0xFF)},
      {"endless parameters", std::string(20, '1').insert(0, "\x1b["), false, 22, K(0, 0xFF)},
      {"a 40-byte sequence", std::string(37, '1').insert(0, "\x1b[") + "~", true, 40, K(0, 0xFF)},
      {"a long sequence waits", std::string(37, '1').insert(0, "\x1b["), true, 0, std::nullopt},
      // The terminal's answers to questions are no key and are dropped whole.
      {"mouse report", "\x1b[<0;10;5M", true, 10, std::nullopt},
      {"device attributes", "\x1b[?64;1;9c", true, 10, std::nullopt},
      {"status report", "\x1b[0n", true, 4, std::nullopt},
      {"x10 mouse report", "\x1b[M !!x", true, 6, std::nullopt},
      {"x10 mouse report waits", "\x1b[M !", true, 0, std::nullopt},
      {"urxvt mouse report", "\x1b[32;10;5M", true, 10, std::nullopt},
      {"osc reply", "\x1b]11;rgb:0000/0000/0000\x07x", true, 24, std::nullopt},
      {"osc reply ended by st", "\x1b]11;rgb:0/0/0\x1b\\x", true, 16, std::nullopt},
      {"osc reply waits", "\x1b]11;rgb", true, 0, std::nullopt},
      {"osc reply cut off", "\x1b]11;rgb", false, 8, std::nullopt},
      {"an escape inside a string is the string's", "\x1b]11\x1b[A", true, 0, std::nullopt},
      {"dcs reply", "\x1bP1$r0m\x1b\\", true, 9, std::nullopt},
      // Whatever a control string holds is the terminal's, to its end: ESC
      // and another byte, CAN, SUB, a carriage return and a command.
      {"dcs with an escape inside",
       "\x1bP>|ab\x1b"
       "cd\x1b\\x",
       true, 11, std::nullopt},
      {"dcs with a sequence inside", "\x1bP1+r524742=\x1b[31m\x1b\\x", true, 19, std::nullopt},
      {"dcs with cancel and substitute inside",
       "\x1bP>|a\x18"
       "b\x1a"
       "c\x1b\\x",
       true, 11, std::nullopt},
      {"dcs with a command inside", "\x1bP>|\rtouch PWNED\r\x1b\\x", true, 19, std::nullopt},
      {"dcs ended by bel", "\x1bP>|xterm\x07x", true, 10, std::nullopt},
      {"a string cut off waits",
       "\x1bP>|ab\x1b"
       "cd",
       true, 0, std::nullopt},
      {"a string cut off is the terminal's",
       "\x1bP>|ab\x1b"
       "cd",
       false, 9, std::nullopt},
      {"esc esc st ends a string", "\x1b_a\x1b\x1b\\x", true, 6, std::nullopt},
      // The 8-bit forms: bytes, and C1 controls written in UTF-8.
      {"8-bit dcs", "\x90>|XTerm(379)\x9cx", true, 14, std::nullopt},
      {"8-bit osc ended by esc \\",
       "\x9d"
       "11;rgb:0/0/0\x1b\\x",
       true, 15, std::nullopt},
      {"8-bit apc, pm and sos",
       "\x9f"
       "a\x9c",
       true, 3, std::nullopt},
      {"8-bit pm",
       "\x9e"
       "a\x9c",
       true, 3, std::nullopt},
      {"8-bit sos",
       "\x98"
       "a\x9c",
       true, 3, std::nullopt},
      {"8-bit st after utf-8 in a string", "\x90>|caf\xc3\xa9\x9cx", true, 9, std::nullopt},
      {"utf-8 continuation 0x9c in a string", "\x1bP>|\xe2\x80\x9c\x1b\\x", true, 9, std::nullopt},
      {"dcs in utf-8", "\xc2\x90>|XTerm\xc2\x9cx", true, 11, std::nullopt},
      {"8-bit csi answer", "\x9b?64;1;2c", true, 9, std::nullopt},
      {"8-bit status report",
       "\x9b"
       "0n",
       true, 3, std::nullopt},
      {"8-bit csi key",
       "\x9b"
       "A",
       true, 2, K(0, 0x48)},
      {"8-bit ss3 key", "\x8fP", true, 2, K(0, 0x3B)},
      {"8-bit paste",
       "\x9b"
       "200~ab\x9b"
       "201~x",
       true, 12, K(0, 0xFF)},
      {"csi answer in utf-8", "\xc2\x9b?1;2c", true, 7, std::nullopt},
      {"a lone st", "\x9c", true, 1, std::nullopt},
      {"a lone 8-bit csi", "\x9b", false, 1, K(0, 0xFF)},
      {"another c1 control", "\x85", true, 1, K('?', 0)},
      // A private answer keeps what is no sequence byte (but ESC) as its own.
      {"an answer with cancel inside", "\x1b[?64;1\x18;2c", true, 11, std::nullopt},
      {"an answer with a return inside", "\x1b[?64\r;2c", true, 9, std::nullopt},
      {"an answer broken by esc", "\x1b[?64\x1b[0n", true, 5, std::nullopt},
      {"an answer cut off", "\x1b[?64;1", false, 7, std::nullopt},
      {"alt-] alone", "\x1b]", false, 2, K(0, 0x1B)},
      // UTF-8 characters are one keystroke.
      {"e acute", "\xc3\xa9", true, 2, K(0xE9, 0)},
      {"latin-1 top", "\xc3\xbf", true, 2, K(0xFF, 0)},
      {"euro sign", "\xe2\x82\xac", true, 3, K('?', 0)},
      {"emoji", "\xf0\x9f\x98\x80", true, 4, K('?', 0)},
      {"utf-8 waits", "\xe2\x82", true, 0, std::nullopt},
      {"utf-8 cut off", "\xe2\x82", false, 2, K('?', 0)},
      {"stray continuation", "\x80", true, 1, K('?', 0)},
      {"overlong", "\xc0\xaf", true, 1, K('?', 0)},
      {"overlong three", "\xe0\x80\xaf", true, 3, K('?', 0)},
      {"surrogate", "\xed\xa0\x80", true, 3, K('?', 0)},
      {"beyond unicode", "\xf4\x90\x80\x80", true, 4, K('?', 0)},
      {"broken by ascii", "\xc3\x61", true, 1, K('?', 0)},
      {"invalid lead", "\xff", true, 1, K('?', 0)},
  };
  return cases;
}

TEST(KeyDecoder, DecodesEachKindOfKey) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // No row expects 99, so a call that leaves consumed unwritten fails, also where 0 is expected.
    std::size_t consumed = 99;
    // The table holds plain chars, which may be signed; read as unsigned char, bytes from 0x80 up
    // keep their values.
    const auto *bytes = reinterpret_cast<const unsigned char *>(c.Bytes.data());
    const std::optional<KeyStroke> key = DecodeKey(bytes, c.Bytes.size(), consumed, c.MoreMayCome);
    EXPECT_EQ(consumed, c.Consumed);
    EXPECT_EQ(Show(key), Show(c.Key));
  }
}

// The answer to a status report request is told apart from everything else,
// keys that end in n included.
TEST(KeyDecoder, TellsTheStatusReportAnswer) {
  // The first element spells out its type so that the list's type can be deduced; the braces after
  // it are then converted to the same pair.
  for (const auto &[bytes, reply] : {std::pair<std::string, bool>{"\x1b[0n", true},
                                     {"\x1b[3n", true},
                                     {"n", false},
                                     {"\x1bn", false},
                                     {"\x1b[?0n", false},
                                     {"\x1b[A", false}}) {
    SCOPED_TRACE(bytes);
    std::size_t consumed = 0;
    // Starts as the opposite of what is expected, so DecodeKey has to write the flag in both
    // cases: a false that is merely left alone fails too.
    bool statusReply = !reply;
    DecodeKey(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), consumed, true,
              &statusReply);
    // Each string is exactly one key or answer, so it must be taken whole whichever it is;
    // "\x1bn", for one, is two bytes of Alt-N.
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(statusReply, reply);
  }
}

// A cursor position report is an answer only while one is owed: otherwise
// the same bytes are Shift-F3 (or F3 with another modifier).
TEST(KeyDecoder, TellsAPositionReportOnlyWhileOneIsOwed) {
  // As an answer this is row 12, column 40. As a key it is a sequence with the final byte R and
  // its parameters ignored.
  const std::string report = "\x1b[12;40R";
  for (const int owed : {0, 1}) {
    SCOPED_TRACE(owed);
    pc::KeyDecoder decoder;
    // Set before the first byte, as the decoder has to know of the owed answer by the time the
    // final R arrives.
    decoder.PositionsOwed = owed;
    pc::DecodedItem item;
    for (const char byte : report) {
      // Each call overwrites the item, so what is checked below is the result of the eighth and
      // last byte.
      item = decoder.Feed(static_cast<unsigned char>(byte));
    }
    if (owed == 0) {
      EXPECT_EQ(item.What, pc::DecodedItem::Kind::Key);
      // The scan code is that of plain F3, between 0x3C for F2 and 0x3E for F4: the modifier does
      // not change the key.
      EXPECT_EQ(Show(item.Key), Show(K(0, 0x3D)));
    } else {
      EXPECT_EQ(item.What, pc::DecodedItem::Kind::Answer);
      EXPECT_EQ(item.Which, pc::DecodedItem::Answer::Position);
    }
  }
}

// With a length of 0 the pointer must not be read, whether it is null or points at a byte that
// would decode to a key. The count has to be written as 0, with or without more to come.
TEST(KeyDecoder, NothingToDecode) {
  std::size_t consumed = 99;
  EXPECT_FALSE(DecodeKey(nullptr, 0, consumed, true));
  EXPECT_EQ(consumed, 0U);
  const unsigned char byte = 'a';
  EXPECT_FALSE(DecodeKey(&byte, 0, consumed, false));
  EXPECT_EQ(consumed, 0U);
}

// Whatever the bytes, the decoder ends: each call with nothing more to come
// takes at least one byte and never more than there are. Every prefix of
// every case is fed in its own buffer, so a read past the end shows under
// AddressSanitizer.
TEST(KeyDecoder, AlwaysMakesProgressWithinItsInput) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.Name);
    // "\x1b[A" is tried as ESC, as ESC [ and whole. The keys are not compared, since the table has
    // no expected key for a prefix; just the progress counts.
    for (std::size_t length = 1; length <= c.Bytes.size(); ++length) {
      std::vector<unsigned char> input(c.Bytes.begin(),
                                       c.Bytes.begin() + static_cast<long>(length));
      std::size_t offset = 0;
      while (offset < input.size()) {
        // What is left is copied again after each key, so the buffer starts and ends exactly at
        // the bytes the call may read.
        std::vector<unsigned char> rest(input.begin() + static_cast<long>(offset), input.end());
        std::size_t consumed = 0;
        DecodeKey(rest.data(), rest.size(), consumed, false);
        // An assertion and not an expectation: with nothing consumed the offset would stand still
        // and the loop would not end.
        ASSERT_GE(consumed, 1U);
        ASSERT_LE(consumed, rest.size());
        offset += consumed;
      }
    }
  }
}

// A key typed byte by byte (as a slow link delivers it) decodes to the same
// keystroke as when it arrives at once.
TEST(KeyDecoder, ByteByByteGivesTheSameKey) {
  for (const Case &c : Cases()) {
    // Leaves out the rows that cannot be compared this way: those decoded as cut off, those
    // without a key, and those with bytes left over, such as "left then more", which takes 3 of
    // its 6.
    if (!c.MoreMayCome || !c.Key || c.Consumed != c.Bytes.size()) {
      continue;
    }
    SCOPED_TRACE(c.Name);
    const auto *bytes = reinterpret_cast<const unsigned char *>(c.Bytes.data());
    std::size_t consumed = 0;
    std::optional<KeyStroke> key;
    for (std::size_t length = 1; length <= c.Bytes.size(); ++length) {
      // Each call decodes again from the first byte, with one more byte than the last. For "up"
      // the lengths 1 and 2 consume nothing, and length 3 takes all three.
      key = DecodeKey(bytes, length, consumed, true);
      if (consumed != 0) {
        // A key decided any sooner would split the sequence: ESC [ taken after two bytes as Alt-[
        // would leave the A to be typed as a letter.
        EXPECT_EQ(length, c.Bytes.size());
        break;
      }
    }
    // If no length was accepted, the key of the last call is compared here, and a missing one
    // shows as "none" against the expected key.
    EXPECT_EQ(Show(key), Show(c.Key));
  }
}

// Fed counts the byte that ended the sequence, also for EndedBefore, where that byte is not part
// of the sequence. In "broken by a control" the digit and the control make 2. Key is empty where
// the sequence was a terminal's answer.
struct TailCase {
  const char *Name;
  std::string Start;  // what DecodeKey left unfinished
  std::string Rest;   // fed byte by byte
  std::size_t Fed;    // bytes of Rest fed when it ended
  pc::SequenceTail::Step Last;
  std::optional<KeyStroke> Key;
};

// A sequence longer than what is kept goes on to its end, byte by byte.
TEST(SequenceTail, ReadsASequenceToItsEnd) {
  using Step = pc::SequenceTail::Step;
  // With the two bytes of ESC [ these digits make a Start of 64 bytes, the same length as the long
  // paste (6 + 58) and the long osc reply (7 + 57).
  const std::string digits(62, '1');
  // The x or y that closes several rows must stay unfed: the long paste ends after 1000 + 6 = 1006
  // bytes. Two pastes break off inside an escape, so the tail has to pick up a half-read end mark
  // from Start. In one, "\x1b[20" is completed by "1~"; in the other, the ESC proves to be part of
  // the text and the real mark comes later.
  const TailCase cases[] = {
      {"a long paste", "\x1b[200~" + std::string(58, 'a'), std::string(1000, 'a') + "\x1b[201~x",
       1006, Step::Ended, K(0, 0xFF)},
      {"a paste whose end was begun", "\x1b[200~aa\x1b[20", "1~x", 2, Step::Ended, K(0, 0xFF)},
      {"a paste with escapes in it", "\x1b[200~\x1b", "\x1b[A\x1b[201~", 9, Step::Ended,
       K(0, 0xFF)},
      {"a long osc reply", "\x1b]52;c;" + std::string(57, 'A'), std::string(500, 'A') + "\x07x",
       501, Step::Ended, std::nullopt},
      {"ended by st", "\x1b]52;c;AAAA", "AA\x1b\\x", 4, Step::Ended, std::nullopt},
      {"a string with an escape inside", "\x1b]52;c;AAAA", "\x1bxAA\x1b\\y", 6, Step::Ended,
       std::nullopt},
      {"a long sequence", "\x1b[" + digits, "5~x", 2, Step::Ended, K(0, 0xFF)},
      {"a long answer", "\x1b[?" + digits, "1c", 2, Step::Ended, std::nullopt},
      {"broken by a control", "\x1b[" + digits, "1\x03", 2, Step::EndedBefore, K(0, 0xFF)},
  };
  for (const TailCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Made anew for each row, because the tail carries its progress from one byte to the next. It
    // gets Start in one piece and Rest a byte at a time.
    pc::SequenceTail tail(reinterpret_cast<const unsigned char *>(c.Start.data()), c.Start.size());
    std::size_t fed = 0;
    Step step = Step::More;
    // Stops at the first step other than More. If Rest runs out before that, the step is still
    // More and the comparison with Last fails, so a sequence that does not end is noticed.
    while (step == Step::More && fed < c.Rest.size()) {
      step = tail.Feed(static_cast<unsigned char>(c.Rest[fed++]));
    }
    EXPECT_EQ(fed, c.Fed);
    EXPECT_EQ(step, c.Last);
    // Asked for after the end has been reached, when it is settled whether the sequence was a key
    // or an answer.
    EXPECT_EQ(Show(tail.Key()), Show(c.Key));
  }
}

}  // namespace
