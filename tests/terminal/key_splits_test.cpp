// Keys and the terminal's answers however the bytes come: every sequence of
// the decoder's kinds, followed by more keys, cut into reads at every place
// (every set of places for the short ones) gives the keys it gives when it
// comes at once; long pastes, long answers and over-long sequences, whose
// ends fall on every byte of the bytes a reader keeps, end where they end,
// and the byte after them is the next key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "recorded_keys.h"
#include "terminal_keyboard.h"

namespace {

using pc::DecodeKey;
using pc::KeyStroke;
using pc::SequenceTail;

std::string Show(const std::optional<KeyStroke> &key) {
  if (!key) {
    return "none";
  }
  char text[16];
  std::snprintf(text, sizeof text, "{%d,0x%02X}", key->Character, key->Scan);
  return text;
}

// How many bytes a reader keeps of a sequence before the rest goes to a tail.
constexpr std::size_t Kept = 64;

// A reader as the decoder's contract has it: bytes come in reads; after each
// read whatever can be decided is (a sequence that may go on waits for the
// next read); a sequence that fills the bytes kept goes on in a tail; once
// nothing more comes the rest is decided as it is. What each keystroke and
// answer was, in order ("status" for a status report, "none" for another answer).
class Reader {
 public:
  void Read(const std::string &bytes) {
    for (const char each : bytes) {
      const auto byte = static_cast<unsigned char>(each);
      if (tail_) {
        const SequenceTail::Step step = tail_->Feed(byte);
        if (step == SequenceTail::Step::More) {
          continue;
        }
        Out_.push_back(Show(tail_->Key()));
        tail_.reset();
        if (step == SequenceTail::Step::Ended) {
          continue;
        }
      }
      kept_.push_back(byte);
      if (kept_.size() == Kept) {
        Decide(true);
        if (kept_.size() == Kept) {
          tail_.emplace(kept_.data(), kept_.size());
          kept_.clear();
        }
      }
    }
    Decide(true);
  }
  std::vector<std::string> End() {
    if (tail_) {
      Out_.push_back(Show(tail_->Key()));  // cut off
      tail_.reset();
    }
    Decide(false);
    return Out_;
  }

 private:
  void Decide(bool moreMayCome) {
    while (!kept_.empty()) {
      std::size_t consumed = 0;
      bool status = false;
      const std::optional<KeyStroke> key =
          DecodeKey(kept_.data(), kept_.size(), consumed, moreMayCome, &status);
      if (consumed == 0) {
        return;
      }
      EXPECT_LE(consumed, kept_.size());
      Out_.push_back(status ? "status" : Show(key));
      kept_.erase(kept_.begin(), kept_.begin() + static_cast<long>(consumed));
    }
  }

  std::vector<unsigned char> kept_;
  std::optional<SequenceTail> tail_;
  std::vector<std::string> Out_;
};

// The bytes cut before each of the places given (ascending, 1..size-1).
std::vector<std::string> Pieces(const std::string &bytes, const std::vector<std::size_t> &cuts) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    pieces.push_back(bytes.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(bytes.substr(from));
  return pieces;
}

std::vector<std::string> Decoded(const std::vector<std::string> &pieces) {
  Reader reader;
  for (const std::string &piece : pieces) {
    reader.Read(piece);
  }
  return reader.End();
}

std::string Printable(const std::string &bytes) {
  std::string shown;
  for (const char each : bytes) {
    const auto byte = static_cast<unsigned char>(each);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(each);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    }
  }
  return shown;
}

// The inputs: the decoder's kinds of sequence, each followed by keys.
struct Input {
  std::string Bytes;
  std::vector<std::string> Wanted;  // empty: whatever it gives at once
};

std::vector<Input> Inputs() {
  const std::string up = "{0,0x48}";
  const std::string x = "{120,0x2D}";
  const std::string unknown = "{0,0xFF}";
  std::vector<Input> inputs = {
      {"a", {"{97,0x1E}"}},
      {"\r\x7f\x01", {"{13,0x1C}", "{8,0x0E}", "{1,0x1E}"}},
      {"\x1bx", {"{0,0x2D}"}},
      {"\x1b\x1bx", {"{27,0x01}", "{0,0x2D}"}},
      {"\x1b[Ax", {up, x}},
      {"\x1bOAx", {up, x}},
      {"\x1b[1;5Ax", {up, x}},
      {"\x1b[24;5~x", {"{0,0x86}", x}},
      {"\x1b[[Ax", {"{0,0x3B}", x}},
      {"\x1bOP\x1b[15~", {"{0,0x3B}", "{0,0x3F}"}},
      {"\x1b[99~x", {unknown, x}},
      {"\x1b[1\x03", {unknown, "{3,0x2E}"}},
      {"\x1b[200~ab\x1b[201~x", {unknown, x}},
      {"\x1b[200~\x1b[A\x1b[20\x1b[201~x", {unknown, x}},
      {"\x1b[200~ab\x1b[20", {unknown}},
      {"\x1b[<0;10;5Mx", {"none", x}},
      {"\x1b[?64;1;9cx", {"none", x}},
      {"\x1b[0nx", {"status", x}},
      {"\x1b[0n\x1b[0n", {"status", "status"}},
      {"\x1b[M !!x", {"none", x}},
      {"\x1b]11;rgb:0000/0000/0000\x07x", {"none", x}},
      {"\x1b]11;rgb:0/0/0\x1b\\x", {"none", x}},
      {"\x1b]11\x1b[A\x1b\\x", {"none", x}},
      {"\x1bP1$r0m\x1b\\x", {"none", x}},
      {"\x1bP>|XTerm(379)\x1b\\\x1b[0n", {"none", "status"}},
      {"\xc3\xa9x", {"{233,0x00}", x}},
      {"\xe2\x82\xac", {"{63,0x00}"}},
      {"\xf0\x9f\x98\x80x", {"{63,0x00}", x}},
      {"\xc3x", {"{63,0x00}", x}},
      {"\x1b[15", {unknown}},
      {"\x1b", {"{27,0x01}"}},
      {std::string(37, '1').insert(0, "\x1b[") + "~x", {unknown, x}},
  };
  return inputs;
}

// The input in every cut: all sets of cuts of the short ones, every one and
// every two cuts of the others, and byte by byte; each gives what the whole
// gives at once (and that is what is wanted, where the input says).
void CheckEveryCut(const Input &input) {
  const std::vector<std::string> whole = Decoded({input.Bytes});
  if (!input.Wanted.empty()) {
    EXPECT_EQ(whole, input.Wanted);
  }
  const std::size_t size = input.Bytes.size();
  std::vector<std::vector<std::size_t>> cutSets;
  if (size <= 14) {
    for (std::uint32_t mask = 1; mask < (1U << (size - 1)); ++mask) {
      std::vector<std::size_t> cuts;
      for (std::size_t place = 1; place < size; ++place) {
        if ((mask >> (place - 1) & 1U) != 0) {
          cuts.push_back(place);
        }
      }
      cutSets.push_back(cuts);
    }
  } else {
    std::vector<std::size_t> every;
    for (std::size_t first = 1; first < size; ++first) {
      every.push_back(first);
      for (std::size_t second = first + 1; second < size; ++second) {
        cutSets.push_back({first, second});
      }
      cutSets.push_back({first});
    }
    cutSets.push_back(every);
  }
  for (const std::vector<std::size_t> &cuts : cutSets) {
    const std::vector<std::string> pieces = Pieces(input.Bytes, cuts);
    const std::vector<std::string> got = Decoded(pieces);
    if (got != whole) {
      std::string shown;
      for (const std::string &piece : pieces) {
        shown.append(1, '[').append(Printable(piece)).append(1, ']');
      }
      ADD_FAILURE() << "read as " << shown << ": " << testing::PrintToString(got) << ", at once "
                    << testing::PrintToString(whole);
      return;
    }
  }
}

TEST(KeySplits, EveryCutGivesTheKeysOfTheWhole) {
  for (const Input &input : Inputs()) {
    SCOPED_TRACE(Printable(input.Bytes));
    CheckEveryCut(input);
  }
}

// The bytes of every case of the decoder's own table (key_decoder_test.cpp):
// each alone, and, where more may come after it, followed by a key and by
// a sequence.
struct TableCase {
  const char *Name;
  std::string Bytes;
  bool MoreMayCome;
};

TEST(KeySplits, EveryCaseOfTheDecodersTableInEveryCut) {
  const TableCase cases[] = {
      {"letter", "a", true},
      {"capital", "A", true},
      {"digit", "7", true},
      {"shifted digit", "!", true},
      {"space", " ", true},
      {"slash", "/", true},
      {"question mark", "?", true},
      {"backslash", "\\", true},
      {"tilde", "~", true},
      {"only the first of several", "abc", true},
      {"enter", "\r", true},
      {"line feed", "\n", true},
      {"tab", "\t", true},
      {"backspace 127", "\x7f", true},
      {"backspace 8", "\b", true},
      {"ctrl-a", "\x01", true},
      {"ctrl-z", "\x1a", true},
      {"ctrl-c as a byte", "\x03", true},
      {"ctrl-@", std::string(1, '\0'), true},
      {"ctrl-]", "\x1d", true},
      {"esc waits", "\x1b", true},
      {"lone esc", "\x1b", false},
      {"esc esc", "\x1b\x1b", true},
      {"esc then space", "\x1b ", true},
      {"alt-x", "\x1bx", true},
      {"alt-1", "\x1b\x31", true},
      {"alt-0", "\x1b\x30", true},
      {"alt-! is alt with the 1 key", "\x1b!", true},
      {"alt-;", "\x1b;", true},
      {"alt-[ alone", "\x1b[", false},
      {"csi waits", "\x1b[", true},
      {"up", "\x1b[A", true},
      {"down", "\x1b[B", true},
      {"right", "\x1b[C", true},
      {"left", "\x1b[D", true},
      {"left then more", "\x1b[Dxyz", true},
      {"application up", "\x1bOA", true},
      {"home", "\x1b[H", true},
      {"end", "\x1b[F", true},
      {"home tilde", "\x1b[1~", true},
      {"insert", "\x1b[2~", true},
      {"delete", "\x1b[3~", true},
      {"end tilde", "\x1b[4~", true},
      {"page up", "\x1b[5~", true},
      {"page down", "\x1b[6~", true},
      {"rxvt home", "\x1b[7~", true},
      {"ctrl-up, modifier ignored", "\x1b[1;5A", true},
      {"shift-tab", "\x1b[Z", true},
      {"keypad enter", "\x1bOM", true},
      {"f1", "\x1bOP", true},
      {"f2", "\x1bOQ", true},
      {"f4", "\x1bOS", true},
      {"f1 csi", "\x1b[P", true},
      {"shift-f1", "\x1b[1;2P", true},
      {"f1 tilde", "\x1b[11~", true},
      {"f5", "\x1b[15~", true},
      {"f6", "\x1b[17~", true},
      {"f10", "\x1b[21~", true},
      {"f11", "\x1b[23~", true},
      {"f12", "\x1b[24~", true},
      {"f12 with modifier", "\x1b[24;5~", true},
      {"linux f1", "\x1b[[A", true},
      {"linux f5", "\x1b[[E", true},
      {"f1 waits after ss3", "\x1bO", true},
      {"f5 waits for its tilde", "\x1b[15", true},
      {"console shift-f3", "\x1b[25~", true},
      {"console shift-f5", "\x1b[28~", true},
      {"console shift-f10", "\x1b[34~", true},
      {"keypad 5", "\x1b[E", true},
      {"console keypad 5", "\x1b[G", true},
      {"application keypad 5", "\x1bOE", true},
      {"unknown tilde", "\x1b[99~", true},
      {"unknown final", "\x1b[2q", true},
      {"unknown after ss3", "\x1bOz", true},
      {"paste waits for its end", "\x1b[200~ab", true},
      {"paste", "\x1b[200~ab\x1b[201~x", true},
      {"paste with a sequence in it", "\x1b[200~\x1b[A\x1b[201~", true},
      {"paste cut off", "\x1b[200~ab\x1b[20", false},
      {"linux unknown", "\x1b[[Z", true},
      {"cut off sequence", "\x1b[15", false},
      {"broken by a control", "\x1b[1\x03", true},
      {"endless parameters", std::string(20, '1').insert(0, "\x1b["), false},
      {"a 40-byte sequence", std::string(37, '1').insert(0, "\x1b[") + "~", true},
      {"a long sequence waits", std::string(37, '1').insert(0, "\x1b["), true},
      {"mouse report", "\x1b[<0;10;5M", true},
      {"device attributes", "\x1b[?64;1;9c", true},
      {"status report", "\x1b[0n", true},
      {"x10 mouse report", "\x1b[M !!x", true},
      {"x10 mouse report waits", "\x1b[M !", true},
      {"urxvt mouse report", "\x1b[32;10;5M", true},
      {"osc reply", "\x1b]11;rgb:0000/0000/0000\x07x", true},
      {"osc reply ended by st", "\x1b]11;rgb:0/0/0\x1b\\x", true},
      {"osc reply waits", "\x1b]11;rgb", true},
      {"osc reply cut off", "\x1b]11;rgb", false},
      {"an escape inside a string is the string's", "\x1b]11\x1b[A", true},
      {"dcs reply", "\x1bP1$r0m\x1b\\", true},
      {"alt-] alone", "\x1b]", false},
      {"e acute", "\xc3\xa9", true},
      {"latin-1 top", "\xc3\xbf", true},
      {"euro sign", "\xe2\x82\xac", true},
      {"emoji", "\xf0\x9f\x98\x80", true},
      {"utf-8 waits", "\xe2\x82", true},
      {"utf-8 cut off", "\xe2\x82", false},
      {"stray continuation", "\x80", true},
      {"overlong", "\xc0\xaf", true},
      {"overlong three", "\xe0\x80\xaf", true},
      {"surrogate", "\xed\xa0\x80", true},
      {"beyond unicode", "\xf4\x90\x80\x80", true},
      {"broken by ascii", "\xc3\x61", true},
      {"invalid lead", "\xff", true},
  };
  for (const TableCase &c : cases) {
    SCOPED_TRACE(c.Name);
    CheckEveryCut(Input{c.Bytes, {}});
    if (c.MoreMayCome) {
      CheckEveryCut(Input{c.Bytes + "x", {}});
      CheckEveryCut(Input{c.Bytes + "\x1b[A", {}});
    }
  }
}

// Sequences longer than the bytes kept: their ends at every offset of the
// bytes kept and past them, each read cut at every byte of the end.
std::vector<Input> LongInputs() {
  const std::string x = "{120,0x2D}";
  const std::string unknown = "{0,0xFF}";
  std::vector<Input> inputs;
  for (std::size_t fill = 40; fill <= 80; ++fill) {
    const std::string content(fill, 'a');
    inputs.push_back({"\x1b[200~" + content + "\x1b[201~x", {unknown, x}});
    // An end begun and broken off, then the end itself.
    inputs.push_back({"\x1b[200~" + content + "\x1b[20\x1b[201~x", {unknown, x}});
    inputs.push_back({"\x1b[200~" + content + "\x1b\x1b[201~x", {unknown, x}});
    inputs.push_back({"\x1b[" + std::string(fill, '1') + "~x", {unknown, x}});
    inputs.push_back({"\x1b[" + std::string(fill, '1') + "\x03x", {unknown, "{3,0x2E}", x}});
    inputs.push_back({"\x1b[?" + std::string(fill, '1') + "cx", {"none", x}});
    inputs.push_back({"\x1b]52;c;" + std::string(fill, 'A') + "\x07x", {"none", x}});
    inputs.push_back({"\x1b]52;c;" + std::string(fill, 'A') + "\x1b\\x", {"none", x}});
    inputs.push_back({"\x1bP" + std::string(fill, 'A') + "\x1b\\\x1b[0n", {"none", "status"}});
  }
  inputs.push_back({"\x1b[200~" + std::string(5000, 'a') + "\x1b[201~x", {unknown, x}});
  inputs.push_back({"\x1b[200~" + std::string(3000, '\x1b') + "\x1b[201~x", {unknown, x}});
  return inputs;
}

TEST(KeySplits, LongSequencesEndWhereTheyEndAndTheNextByteIsTheNextKey) {
  for (const Input &input : LongInputs()) {
    SCOPED_TRACE(Printable(input.Bytes.substr(0, 80)) + "... (" +
                 std::to_string(input.Bytes.size()) + " bytes)");
    EXPECT_EQ(Decoded({input.Bytes}), input.Wanted);
    // Cut at each byte of the last twelve, and byte by byte.
    const std::size_t size = input.Bytes.size();
    for (std::size_t cut = size > 12 ? size - 12 : 1; cut < size; ++cut) {
      EXPECT_EQ(Decoded(Pieces(input.Bytes, {cut})), input.Wanted) << "cut before byte " << cut;
    }
    std::vector<std::string> bytes;
    for (const char each : input.Bytes) {
      bytes.emplace_back(1, each);
    }
    EXPECT_EQ(Decoded(bytes), input.Wanted) << "byte by byte";
  }
}

// The terminal's keyboard reading the same from a pipe that already holds
// it all: the keys it presses, and the status reports it counts.
TEST(KeySplits, TheTerminalKeyboardEndsLongSequencesWhereTheyEnd) {
  for (const Input &input : LongInputs()) {
    SCOPED_TRACE(Printable(input.Bytes.substr(0, 80)) + "... (" +
                 std::to_string(input.Bytes.size()) + " bytes)");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    ASSERT_EQ(write(pipeEnds[1], input.Bytes.data(), input.Bytes.size()),
              static_cast<ssize_t>(input.Bytes.size()));
    RecordedKeys keys;
    pc::TerminalKeyboard keyboard(pipeEnds[0], keys);
    int statusReports = 0;
    for (std::size_t tries = 0; tries < input.Bytes.size() + 4; ++tries) {
      keyboard.TakeKeystroke();
      statusReports += keyboard.TakeAnswers();
    }
    std::vector<std::string> wanted;
    int wantedReports = 0;
    for (const std::string &each : input.Wanted) {
      if (each == "status") {
        ++wantedReports;
      } else if (each != "none") {
        wanted.push_back(each);
      }
    }
    std::vector<std::string> got;
    for (const KeyStroke &key : keys.Keys) {
      got.push_back(Show(key));
    }
    EXPECT_EQ(got, wanted);
    EXPECT_EQ(statusReports, wantedReports);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
  }
}

}  // namespace
