// The one reader of the terminal's input under split reads: the end's wait
// keeps exactly the keys typed, as the bytes they came in, however the
// terminal's answers, the keys and the pastes are cut into reads.
#include "terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "key_decoder.h"
#include "shown_bytes.h"
#include "terminal_answers.h"

namespace {

namespace input = pc::terminal_input;

constexpr char Status[] = "\x1b[0n";

struct Part {
  bool Typed;
  std::string Bytes;
  bool IsStatus = false;
};

Part T(std::string bytes) { return Part{true, std::move(bytes)}; }
Part A(std::string bytes) { return Part{false, std::move(bytes)}; }
Part S(std::string bytes = Status) { return Part{false, std::move(bytes), true}; }

struct Case {
  const char *Name;
  std::vector<Part> Parts;
};

std::string Paste(const std::string &text) { return "\x1b[200~" + text + "\x1b[201~"; }

const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      {"attributes and a name",
       {T("ab"), A("\x1b[?64;1;2;6c"), A("\x1bP>|XTerm(379)\x1b\\"), T("c"), S()}},
      {"a name with an escape inside",
       {T("a"),
        A("\x1bP>|ab\x1b"
          "cd\x1b\\"),
        T("b"), S()}},
      {"8-bit",
       {A("\x90>|XTerm(379)\x9c"), T("ok"), A("\x9b?1;2c"),
        S("\x9b"
          "0n"),
        T("z")}},
      {"C1 in UTF-8", {A("\xc2\x90>|VTE\xc2\x9c"), T("\xc3\xa9"), S()}},
      {"a sequence inside a capability", {A("\x1bP1+r524742=\x1b[31m\x1b\\"), T("z"), S()}},
      {"cancel and substitute inside",
       {A("\x1bP>|a\x18"
          "b\x1a"
          "c\x1b\\"),
        T("q"),
        A("\x1b]11;x\x1a"
          "y\x07"),
        A("\x1b[?64\x18;1c"), S()}},
      {"a command inside", {A("\x1bP>|\rtouch PWNED\r\x1b\\"), S(), T("x")}},
      {"an overlong string", {A("\x1bP>|" + std::string(700, 'n') + "\x1b\\"), T("k"), S()}},
      {"an overlong answer", {A("\x1b[?" + std::string(300, '6') + "c"), T("k"), S()}},
      {"pastes", {T("x"), T(Paste("echo\r")), A("\x1b[?1;2c"), T(Paste("a\x1b[Ab")), S(), T("y")}},
      {"keys", {T("\x1b[A\x1bx\x1b[15~\xc3\xa9\x1bOP\x7f"), S(), T("\r\x1b")}},
      {"reports", {A("\x1b[<0;10;5M"), A("\x1b[M !!"), T("m"), S()}},
  };
  return cases;
}

int Waiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

// The reader on a pipe, fed the reads given one after the other, each read
// in before the next comes (the decoder left open between them), then the
// end's wait: the keys it kept.
std::string KeptAfter(const std::vector<std::string> &reads, int owed) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  input::Attach(ends[0]);
  input::NoteStatusOwed(owed);
  pc::KeyStroke unused{};
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const std::string &read = reads[i];
    EXPECT_EQ(write(ends[1], read.data(), read.size()), static_cast<ssize_t>(read.size()));
    if (i + 1 < reads.size()) {
      while (Waiting(ends[0]) > 0) {
        input::ReadStep(0, false, unused);
      }
    }
  }
  input::AwaitOwedAnswers(-1, 1000);
  std::string kept = input::TakeKeptText();
  EXPECT_EQ(input::StatusOwed(), 0);
  input::Attach(-1);
  close(ends[0]);
  close(ends[1]);
  return kept;
}

// Every case cut into two reads at every byte, into three at every pair of
// bytes for the short ones, and into reads of one byte each.
TEST(TerminalInput, KeepsExactlyTheKeysTypedInEverySplit) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.Name);
    std::string all;
    std::string typed;
    int owed = 0;
    for (const Part &part : c.Parts) {
      all += part.Bytes;
      typed += part.Typed ? part.Bytes : "";
      owed += part.IsStatus ? 1 : 0;
    }
    const std::string expected = Shown(typed);
    EXPECT_EQ(Shown(KeptAfter({all}, owed)), expected);
    for (std::size_t cut = 1; cut < all.size(); ++cut) {
      ASSERT_EQ(Shown(KeptAfter({all.substr(0, cut), all.substr(cut)}, owed)), expected)
          << "cut at " << cut;
    }
    if (all.size() <= 64) {
      for (std::size_t first = 1; first < all.size(); ++first) {
        for (std::size_t second = first + 1; second < all.size(); ++second) {
          ASSERT_EQ(Shown(KeptAfter({all.substr(0, first), all.substr(first, second - first),
                                     all.substr(second)},
                                    owed)),
                    expected)
              << "cut at " << first << " and " << second;
        }
      }
    }
    std::vector<std::string> bytes;
    for (const char byte : all) {
      bytes.emplace_back(1, byte);
    }
    EXPECT_EQ(Shown(KeptAfter(bytes, owed)), expected) << "byte by byte";
  }
}

// The answers read while the terminal is asked reach the answer sink in
// their 7-bit form, whichever form they came in.
TEST(TerminalInput, ReadsAnswersInEveryForm) {
  for (const std::string &name :
       {std::string("\x1bP>|XTerm(379)\x1b\\"), std::string("\x90>|XTerm(379)\x9c"),
        std::string("\xc2\x90>|XTerm(379)\xc2\x9c"), std::string("\x1bP>|XTerm(379)\x07")}) {
    SCOPED_TRACE(Shown(name));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    input::Attach(ends[0]);
    pc::TerminalAnswers answers;
    input::SetAnswerSink(&answers);
    const std::string sent = "\x9b?62;4c" + name;
    ASSERT_EQ(write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    pc::KeyStroke unused{};
    while (Waiting(ends[0]) > 0) {
      input::ReadStep(0, false, unused);
    }
    input::SetAnswerSink(nullptr);
    EXPECT_TRUE(answers.Attributes);
    EXPECT_TRUE(answers.Sixels);
    EXPECT_EQ(answers.Name(), "XTerm(379)");
    EXPECT_FALSE(input::HasKept());
    input::Attach(-1);
    close(ends[0]);
    close(ends[1]);
  }
}

// The keys kept are taken by the run first, in order; a paste among them
// is one key; what is left comes back as typed.
TEST(TerminalInput, KeptKeysAreTheRunsFirstAndTheRestStaysAsTyped) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  input::Attach(ends[0]);
  const std::string sent = Paste(std::string(5000, 'p')) + "\x1b[?1;2c" + "xy";
  ASSERT_EQ(write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  pc::KeyStroke unused{};
  while (Waiting(ends[0]) > 0) {
    input::ReadStep(0, false, unused);
  }
  const auto first = input::TakeKept();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Scan, pc::UnknownKey.Scan) << "the paste, whole, is the run's one key";
  // Too long to be given back, the paste stopped what is kept after it.
  EXPECT_EQ(input::TakeKeptText(), "");
  input::Attach(ends[0]);
  ASSERT_EQ(write(ends[1], "ab\x1b[Acd", 7), 7);
  while (Waiting(ends[0]) > 0) {
    input::ReadStep(0, false, unused);
  }
  const auto a = input::TakeKept();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Character, 'a');
  EXPECT_EQ(input::TakeKeptText(), "b\x1b[Acd");
  input::Attach(-1);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
